/*
 * Presents the current frame, takes one key from the installed source and keeps the insert state
 * that the Insert key flips.
 */
#include "keyboard/key_wait.h"

#include <stdexcept>

#include "keyboard/key_codes.h"
#include "screen/display.h"

namespace splintra::keyboard {

namespace {

KeySource* installedSource = nullptr;
bool insertOn = false;

}  // namespace

void setKeySource(KeySource* source) {
  installedSource = source;
}

KeySource* keySource() {
  return installedSource;
}

KeyCode waitKey() {
  // Presented before the blocking read, so the screen is up to date during the wait.
  screen::display().present(screen::FrameMoment::KeyWait);
  if (installedSource == nullptr) throw std::logic_error("waitKey: no key source installed");
  const KeyCode key = installedSource->nextKey();
  // Flipped before the key is returned, so the caller already sees the new state.
  if (key == keys::Insert) flipInsertState();
  return key;
}

bool insertState() {
  return insertOn;
}

void flipInsertState() {
  insertOn = !insertOn;
}

void setInsertState(bool on) {
  insertOn = on;
}

}  // namespace splintra::keyboard
