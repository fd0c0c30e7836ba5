/*
 * Feeds raw terminal bytes through a pipe and checks the codes that waitKey gives, the insert
 * state and the error at end of input.
 */
#include "adapters/terminal_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "files/fatal_error.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_wait.h"

namespace splintra::adapters {
namespace {

TEST(TerminalKeys, DeliversDecodedKeysThenFailsAtEndOfInput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // UTF-8 é, which is 130 in code page 437, then the escape sequences for Insert and Ctrl+End,
  // then DEL, expected as Backspace.
  const std::string bytes = "\xc3\xa9\x1b[2~\x1b[1;5F\x7f";
  ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fds[1]);

  TerminalKeys source(fds[0], -1, {});
  keyboard::setKeySource(&source);
  keyboard::setInsertState(false);
  EXPECT_EQ(keyboard::waitKey(), (keyboard::KeyCode{130, 0}));
  EXPECT_EQ(keyboard::waitKey(), keyboard::keys::Insert);
  EXPECT_TRUE(keyboard::insertState());
  EXPECT_EQ(keyboard::waitKey(), keyboard::keys::CtrlEnd);
  EXPECT_EQ(keyboard::waitKey(), keyboard::keys::Backspace);
  try {
    keyboard::waitKey();
    ADD_FAILURE() << "no error at the end of input";
  } catch (const files::FatalError& e) {
    EXPECT_EQ(e.failure(), process::Failure::DeviceIoError);
    EXPECT_EQ(e.fileName(), "standard input");
  }
  // The source is a local registered by address, so it is unregistered before it goes out of
  // scope.
  keyboard::setKeySource(nullptr);
  keyboard::setInsertState(false);
  ::close(fds[0]);
}

}  // namespace
}  // namespace splintra::adapters
