#include "process/exit_deferral.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

namespace splintra::process {
namespace {

// The signals a handler acted on (not deferred), in order.
std::vector<int> acted;

void handler(int signalNumber) {
  if (ExitDeferral::deferIfHeld(signalNumber)) return;
  acted.push_back(signalNumber);
}

class ExitDeferralTest : public ::testing::Test {
 protected:
  void SetUp() override {
    acted.clear();
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGUSR1, SIGUSR2}) ASSERT_EQ(::sigaction(s, &action, &previous_[s]), 0);
  }
  void TearDown() override {
    for (int s : {SIGUSR1, SIGUSR2}) ::sigaction(s, &previous_[s], nullptr);
  }

 private:
  struct sigaction previous_[NSIG] {};
};

TEST_F(ExitDeferralTest, ASignalWaitsForTheLastHoldAndIsRaisedOnceThen) {
  {
    ExitDeferral outer = ExitDeferral::engaged();
    {
      ExitDeferral inner = ExitDeferral::engaged();
      ::raise(SIGUSR1);
      ::raise(SIGUSR2);  // the first signal deferred is the one raised
      EXPECT_TRUE(acted.empty());
    }
    EXPECT_TRUE(ExitDeferral::held());
    EXPECT_TRUE(acted.empty());  // an inner hold released leaves the outer one
    // A hold moved keeps holding; the one moved from holds nothing.
    ExitDeferral moved = std::move(outer);
    outer.release();
    EXPECT_TRUE(acted.empty());
  }
  EXPECT_FALSE(ExitDeferral::held());
  EXPECT_EQ(acted, std::vector<int>{SIGUSR1});

  // Nothing held: the handler acts at once, and a later hold raises nothing of before.
  ::raise(SIGUSR2);
  { const ExitDeferral hold = ExitDeferral::engaged(); }
  EXPECT_EQ(acted, (std::vector<int>{SIGUSR1, SIGUSR2}));
}

}  // namespace
}  // namespace splintra::process
