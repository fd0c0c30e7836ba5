#pragma once
// The key source port: where waitKey takes its next key from. In the program it is the
// terminal's key decoder; in a test, a scripted list of keys.

#include <cstdint>

namespace splintra::keyboard {

// One key press: the character it produces (0 for an extended key) and its scan code.
struct KeyCode {
  std::int16_t charCode = 0;
  std::int16_t scanCode = 0;
  friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks until a key is there and returns it. A scripted source that has run out
  // throws instead of blocking.
  virtual KeyCode nextKey() = 0;
};

// Installs the source waitKey reads from (not owned); nullptr detaches it.
void setKeySource(KeySource* source);
KeySource* keySource();

}  // namespace splintra::keyboard
