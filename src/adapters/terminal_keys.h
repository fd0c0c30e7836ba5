#pragma once
// The keyboard's key source in the program: keys read from the terminal and decoded.

#include <functional>
#include <optional>

#include "keyboard/key_source.h"
#include "terminal/key_reader.h"

namespace splintra::adapters {

keyboard::KeyCode toKeyCode(terminal::Key key);

class TerminalKeys final : public keyboard::KeySource {
 public:
  // Standard input, watching the session's signal pipe (taken when the first key is
  // awaited, so the session may be started after this is made).
  TerminalKeys() = default;
  // Another descriptor and wake-up, for tests.
  TerminalKeys(int inputFd, int wakeFd, std::function<void()> onWake);

  // Blocks for the next key. When the keyboard's input has ended (end of file, hang-up,
  // read error) no key can come any more: throws files::FatalError (Device I/O error,
  // "standard input"), which ends the program through main's one handler.
  keyboard::KeyCode nextKey() override;

 private:
  std::optional<terminal::KeyReader> reader_;
};

}  // namespace splintra::adapters
