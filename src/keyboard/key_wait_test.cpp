/*
 * Checks waitKey() against a scripted key source: the order of keys and frames, the Insert toggle,
 * and the two ways a wait can fail. Display, key source and toggle are shared by the whole
 * process, so the fixture puts them back around its tests, while the test bodies install their own
 * local script and sink. The last test needs none of that and compares key code values only.
 */
#include "keyboard/key_wait.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "keyboard/key_codes.h"
#include "screen/display.h"
#include "testing/scripted_keys.h"

namespace splintra::keyboard {
namespace {

using test::ScriptedKeys;
using test::ScriptExhausted;

// Records each frame moment together with how many keys the source had handed out by then.
class FrameLog : public screen::FrameSink {
 public:
  explicit FrameLog(const ScriptedKeys& keys) : keys_(keys) {}
  void present(const screen::Display&, screen::FrameMoment moment) override {
    moments.push_back(moment);
    deliveredAtPresent.push_back(keys_.delivered());
  }
  std::vector<screen::FrameMoment> moments;
  std::vector<std::size_t> deliveredAtPresent;

 private:
  const ScriptedKeys& keys_;
};

class KeyWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::display().reset();
    setInsertState(false);
  }
  // The script and the sink are locals of a test body and already destroyed here, so the pointers
  // to them must be cleared before another test waits or presents.
  void TearDown() override {
    setKeySource(nullptr);
    screen::display().attach(nullptr);
  }
};

TEST_F(KeyWaitTest, DeliversKeysTypedAheadInOrderAndPresentsBeforeEachWait) {
  ScriptedKeys keys{"Yy", keys::Up, keys::function(1)};
  FrameLog log(keys);
  screen::display().attach(&log);
  setKeySource(&keys);

  EXPECT_EQ(waitKey(), (KeyCode{89, 21}));
  EXPECT_EQ(waitKey(), (KeyCode{121, 21}));
  EXPECT_EQ(waitKey(), (KeyCode{0, 72}));
  EXPECT_EQ(waitKey(), (KeyCode{0, 59}));

  // One KeyWait frame per call, each sent before that call took its key.
  ASSERT_EQ(log.moments.size(), 4u);
  for (std::size_t i = 0; i < log.moments.size(); ++i) {
    EXPECT_EQ(log.moments[i], screen::FrameMoment::KeyWait);
    // Wait i finds i keys already handed out; presenting after the key was taken would give i + 1.
    EXPECT_EQ(log.deliveredAtPresent[i], i);
  }
}

TEST_F(KeyWaitTest, InsertKeyFlipsTheStateBeforeItIsDelivered) {
  ScriptedKeys keys{keys::Insert, keys::Insert, KeyCode{82, 0}};
  setKeySource(&keys);

  EXPECT_EQ(waitKey(), keys::Insert);
  EXPECT_TRUE(insertState());
  EXPECT_EQ(waitKey(), keys::Insert);
  EXPECT_FALSE(insertState());
  // The character 'R' with a stray scan code of 0 is no Insert key.
  waitKey();
  // The two flips above left the toggle off, so matching on the number 82 alone would show up as
  // on.
  EXPECT_FALSE(insertState());
}

TEST_F(KeyWaitTest, RunningOutOfScriptedKeysThrows) {
  ScriptedKeys keys{"a"};
  setKeySource(&keys);
  waitKey();
  EXPECT_EQ(keys.remaining(), 0u);
  EXPECT_THROW(waitKey(), ScriptExhausted);
}

TEST_F(KeyWaitTest, NoKeySourceIsAnError) {
  setKeySource(nullptr);
  EXPECT_THROW(waitKey(), std::logic_error);
}

TEST(KeyCodes, CharactersAndControlKeysCarryPcScanCodes) {
  struct Case {
    unsigned char c;
    KeyCode key;
  };
  const Case cases[] = {
      {'a', {97, 30}}, {'Q', {81, 16}},  {'m', {109, 50}}, {'1', {49, 2}},  {'0', {48, 11}},
      {' ', {32, 57}}, {'\\', {92, 43}}, {'~', {126, 41}}, {':', {58, 39}}, {13, {13, 28}},
      {8, {8, 14}},    {127, {127, 14}}, {27, {27, 1}},    {9, {9, 15}},    {1, {1, 30}},
      {26, {26, 44}},  {130, {130, 0}},  {0, {0, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys::character(c.c), c.key) << int{c.c};
  // The character code is the letter's place in the alphabet, q the 17th and V the 22nd, and
  // either case is taken.
  EXPECT_EQ(keys::ctrl('q'), (KeyCode{17, 16}));
  EXPECT_EQ(keys::ctrl('V'), (KeyCode{22, 47}));
}

}  // namespace
}  // namespace splintra::keyboard
