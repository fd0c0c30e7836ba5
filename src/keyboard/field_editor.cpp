#include "keyboard/field_editor.h"

#include <algorithm>
#include <optional>

#include "keyboard/key_codes.h"
#include "keyboard/key_wait.h"
#include "screen/display.h"
#include "screen/text_surface.h"

namespace splintra::keyboard {

namespace {

FieldSettings settings;

std::int16_t onOff(std::int16_t flag) {
  return flag != 0 ? -1 : 0;
}

// The class bit of a character that can be typed (32..126, 128..255).
int classOf(int c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return kClassLetters;
  if (c >= '0' && c <= '9') return kClassDigits;
  if (c == ' ') return kClassBlank;
  if (c >= 128) return kClassHigh;
  return kClassOtherAscii;
}

class Edit;

// What a key does to the field. It is given the key named first in its row of the key
// table, and gives the exit code when the key ends the edit.
using Step = std::optional<std::int16_t>;
using Action = Step (Edit::*)(KeyCode);

class Edit {
 public:
  Edit(std::string& buffer, int length, std::int16_t allowedClasses, std::int16_t mustFill,
       int attribute)
      : buffer_(buffer),
        width_(static_cast<int>(buffer.size())),
        length_(std::clamp(length, 0, width_)),
        cursor_(length_),
        row_(screen::display().cursor().row),
        column_(screen::display().cursor().column),
        classes_(allowedClasses & 0xFF),
        mustFill_(mustFill != 0),
        attribute_(attribute & 0xFF) {}

  // Runs the key loop; returns the exit code and leaves the final length in `length`.
  std::int16_t run(int& length);

  // The actions of the key table.
  Step left(KeyCode) { return moveTo(std::max(cursor_ - 1, 0)); }
  Step right(KeyCode) { return moveTo(std::min(cursor_ + 1, length_)); }
  Step home(KeyCode) { return moveTo(0); }
  Step end(KeyCode) { return moveTo(length_); }
  Step wordLeft(KeyCode) { return moveTo(wordLeftIndex()); }
  Step wordRight(KeyCode) { return moveTo(wordRightIndex()); }
  Step backspace(KeyCode);
  Step deleteAtCursor(KeyCode);
  Step clearToEnd(KeyCode);
  Step showMode(KeyCode) {
    showShape();  // waitKey has flipped the mode already
    return std::nullopt;
  }
  Step flipMode(KeyCode) {
    flipInsertState();
    showShape();
    return std::nullopt;
  }
  Step finish(KeyCode key) { return tryEnd(key.charCode); }
  Step startCtrlQ(KeyCode) {
    ctrlQ_ = true;
    return std::nullopt;
  }
  Step otherKey(KeyCode key);

 private:
  Step tryEnd(std::int16_t code) {
    if (mustFill_ && length_ != width_) {
      refuse();
      return std::nullopt;
    }
    return code;
  }

  void refuse() {
    if (settings.beepOnInvalid != 0) screen::soundBell();
  }

  void type(int c) {
    if (cursor_ == width_) {
      if (settings.beepWhenFull != 0) screen::soundBell();
      return;
    }
    if (classes_ == 0) return;
    if ((classOf(c) & classes_) == 0) {
      refuse();
      return;
    }
    const char ch = static_cast<char>(static_cast<unsigned char>(c));
    if (insertState()) {
      if (length_ == width_) return;
      std::copy_backward(buffer_.begin() + cursor_, buffer_.begin() + length_,
                         buffer_.begin() + length_ + 1);
      buffer_[static_cast<std::size_t>(cursor_)] = ch;
      ++length_;
    } else {
      buffer_[static_cast<std::size_t>(cursor_)] = ch;
      if (cursor_ == length_) ++length_;
    }
    ++cursor_;
    draw();
    placeCursor();
  }

  bool wordStartsAt(int j) const {
    return buffer_[static_cast<std::size_t>(j - 1)] == ' ' &&
           buffer_[static_cast<std::size_t>(j)] != ' ';
  }

  int wordLeftIndex() const {
    for (int j = cursor_ - 1; j >= 2; --j) {
      if (wordStartsAt(j)) return j;
    }
    return 0;
  }

  int wordRightIndex() const {
    if (cursor_ == length_) return cursor_;
    for (int j = cursor_ + 1; j <= length_ - 1; ++j) {
      if (wordStartsAt(j)) return j;
    }
    return length_;
  }

  Step moveTo(int index) {
    cursor_ = index;
    placeCursor();
    return std::nullopt;
  }

  void draw() const {
    std::string cells(buffer_, 0, static_cast<std::size_t>(length_));
    cells.append(static_cast<std::size_t>(width_ - length_), settings.fillChar);
    screen::writeAt(cells, row_, column_, attribute_);
  }

  void placeCursor() const {
    screen::placeCursor(row_, std::min(column_ + cursor_, screen::kColumns));
  }

  void showShape() const {
    screen::setCursorShape(insertState() ? screen::CursorShape::Block
                                         : screen::CursorShape::Underline);
  }

  std::string& buffer_;
  const int width_;
  int length_;
  int cursor_;
  const int row_;
  const int column_;
  const int classes_;
  const bool mustFill_;
  const int attribute_;
  bool ctrlQ_ = false;  // the last key was Ctrl+Q: the next one may take its second meaning
};

Step Edit::backspace(KeyCode key) {
  if (cursor_ == 0) {
    refuse();
    return std::nullopt;
  }
  --cursor_;
  deleteAtCursor(key);
  placeCursor();
  return std::nullopt;
}

Step Edit::deleteAtCursor(KeyCode) {
  if (cursor_ >= length_) return std::nullopt;
  std::copy(buffer_.begin() + cursor_ + 1, buffer_.begin() + length_, buffer_.begin() + cursor_);
  buffer_[static_cast<std::size_t>(length_ - 1)] = ' ';
  --length_;
  draw();
  placeCursor();
  return std::nullopt;
}

Step Edit::clearToEnd(KeyCode) {
  std::fill(buffer_.begin() + cursor_, buffer_.begin() + length_, ' ');
  length_ = cursor_;
  draw();
  placeCursor();
  return std::nullopt;
}

// Up, Down, Page Up, Page Down and every extended key without a use of its own.
Step Edit::otherKey(KeyCode key) {
  if (settings.exitOnOtherKeys != 0) return tryEnd(static_cast<std::int16_t>(-key.scanCode));
  refuse();
  return std::nullopt;
}

// A second way to type a key: a control code, and whether it means the key only right after
// Ctrl+Q.
struct Alternative {
  std::int16_t charCode = 0;  // 0: none
  bool afterCtrlQ = false;
  bool matches(KeyCode key, bool ctrlQ) const {
    return charCode != 0 && key.charCode == charCode && afterCtrlQ == ctrlQ;
  }
};

constexpr Alternative ctrl(char letter) {
  return {keys::ctrl(letter).charCode, false};
}
constexpr Alternative ctrlQ(char letter) {
  return {keys::ctrl(letter).charCode, true};
}
constexpr Alternative charCode(std::int16_t code) {
  return {code, false};
}

struct Binding {
  KeyCode key;  // an extended key is matched by its scan code, any other by its character
  Alternative alternative;
  Action action;
};

// The keys of a field, in the order of the manual page's list of editing keys.
constexpr Binding kBindings[] = {
    {keys::Left, ctrl('S'), &Edit::left},
    {keys::Right, ctrl('D'), &Edit::right},
    {keys::Home, ctrlQ('S'), &Edit::home},
    {keys::End, ctrlQ('D'), &Edit::end},
    {keys::CtrlLeft, ctrl('A'), &Edit::wordLeft},
    {keys::CtrlRight, ctrl('F'), &Edit::wordRight},
    {keys::Backspace, charCode(keys::CtrlBackspace.charCode), &Edit::backspace},
    {keys::Delete, ctrl('G'), &Edit::deleteAtCursor},
    {keys::CtrlEnd, ctrlQ('Y'), &Edit::clearToEnd},
    {keys::Insert, {}, &Edit::showMode},
    {keys::ctrl('V'), {}, &Edit::flipMode},
    {keys::Enter, {}, &Edit::finish},
    {keys::Escape, {}, &Edit::finish},
    {keys::ctrl('Q'), {}, &Edit::startCtrlQ},
    // Keys without a use in a field; Ctrl+E, Ctrl+X, Ctrl+R and Ctrl+C end it like the key
    // named first.
    {keys::Up, ctrl('E'), &Edit::otherKey},
    {keys::Down, ctrl('X'), &Edit::otherKey},
    {keys::PageUp, ctrl('R'), &Edit::otherKey},
    {keys::PageDown, ctrl('C'), &Edit::otherKey},
};
// Besides the table: a printable character (32 to 126, 128 to 255) is typed, any other
// extended key acts as otherKey, and every other control code is refused.

bool sameKey(KeyCode bound, KeyCode key) {
  return key.charCode == bound.charCode && (key.charCode != 0 || key.scanCode == bound.scanCode);
}

// The row of the key table for a key; after Ctrl+Q a second meaning comes first.
const Binding* bindingOf(KeyCode key, bool afterCtrlQ) {
  if (afterCtrlQ) {
    for (const Binding& b : kBindings) {
      if (b.alternative.matches(key, true)) return &b;
    }
  }
  for (const Binding& b : kBindings) {
    if (sameKey(b.key, key) || b.alternative.matches(key, false)) return &b;
  }
  return nullptr;
}

std::int16_t Edit::run(int& length) {
  const screen::CursorState before = screen::display().cursor();
  draw();
  placeCursor();
  showShape();
  screen::setCursorVisible(true);

  for (;;) {
    const KeyCode key = waitKey();
    const bool afterCtrlQ = ctrlQ_;
    ctrlQ_ = false;
    Step ending;
    if (const Binding* b = bindingOf(key, afterCtrlQ)) {
      ending = (this->*(b->action))(b->key);
    } else if (key.charCode == 0) {
      ending = otherKey(key);
    } else if (key.charCode >= 32 && key.charCode <= 255) {
      type(key.charCode);
    } else {
      refuse();
    }
    if (ending) {
      length = length_;
      screen::setCursorShape(before.shape);
      screen::setCursorVisible(before.visible);
      return *ending;
    }
  }
}

}  // namespace

FieldSettings& fieldSettings() {
  return settings;
}

void configureField(std::string_view fill, std::int16_t exitOnOtherKeys, std::int16_t beepOnInvalid,
                    std::int16_t beepWhenFull, std::int16_t fastWrite) {
  if (!fill.empty()) settings.fillChar = fill.front();
  settings.exitOnOtherKeys = onOff(exitOnOtherKeys);
  settings.beepOnInvalid = onOff(beepOnInvalid);
  settings.beepWhenFull = onOff(beepWhenFull);
  settings.fastWrite = onOff(fastWrite);
}

void configureField(const FieldSettings& wanted) {
  configureField(std::string_view(&wanted.fillChar, 1), wanted.exitOnOtherKeys,
                 wanted.beepOnInvalid, wanted.beepWhenFull, wanted.fastWrite);
}

std::int16_t editField(std::string& buffer, int& length, std::int16_t allowedClasses,
                       std::int16_t mustFill, int attribute) {
  if (buffer.empty()) return 0;
  Edit edit(buffer, length, allowedClasses, mustFill, attribute);
  return edit.run(length);
}

}  // namespace splintra::keyboard
