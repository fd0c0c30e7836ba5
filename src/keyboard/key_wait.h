#pragma once
// Waiting for one key, and the keyboard's Insert state.

#include "keyboard/key_source.h"

namespace splintra::keyboard {

// Presents the current frame, then blocks until the key source has a key and returns it.
// Keys typed ahead are delivered first, in the order typed; nothing is ever flushed.
// An Insert key (charCode 0, scanCode 82) flips insertState before it is delivered.
// Throws std::logic_error when no key source is installed.
KeyCode waitKey();

// The keyboard-wide Insert toggle: on means insert mode in fields, off overwrite mode.
// Off at start; flipped by the Insert key (in waitKey) and by the field editor.
bool insertState();
void flipInsertState();

// Puts the toggle in a known state (tests, and a program start that wants one).
void setInsertState(bool on);

}  // namespace splintra::keyboard
