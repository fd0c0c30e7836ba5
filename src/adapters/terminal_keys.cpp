/*
 * Adapts the terminal's key reader to the keyboard's key source: nextKey asks the reader for one
 * key and narrows its two codes to 16 bits.
 */
#include "adapters/terminal_keys.h"

#include <unistd.h>

#include <utility>

#include "files/fatal_error.h"
#include "terminal/session.h"

namespace splintra::adapters {

keyboard::KeyCode toKeyCode(terminal::Key key) {
  return keyboard::KeyCode{static_cast<std::int16_t>(key.charCode),
                           static_cast<std::int16_t>(key.scanCode)};
}

TerminalKeys::TerminalKeys(int inputFd, int wakeFd, std::function<void()> onWake) {
  reader_.emplace(inputFd, wakeFd, std::move(onWake));
}

keyboard::KeyCode TerminalKeys::nextKey() {
  if (!reader_) {
    reader_.emplace(STDIN_FILENO, terminal::signalWakeFd(), [] { terminal::serviceSignals(); });
  }
  const auto key = reader_->next();
  // The raise throws, so the dereference below is reached only with a key.
  if (!key) files::raiseFatal(process::Failure::DeviceIoError, "standard input");
  return toKeyCode(*key);
}

}  // namespace splintra::adapters
