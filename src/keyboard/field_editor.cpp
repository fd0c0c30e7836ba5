#include "keyboard/field_editor.h"

#include <algorithm>
#include <optional>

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

// Scan codes of the extended keys the editor acts on.
enum Scan : std::int16_t {
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kInsert = 82,
  kDelete = 83,
  kCtrlLeft = 115,
  kCtrlRight = 116,
  kCtrlEnd = 117,
};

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
  std::int16_t run(int& length) {
    const screen::CursorState before = screen::display().cursor();
    draw();
    placeCursor();
    showShape();
    screen::setCursorVisible(true);

    bool prefix = false;
    for (;;) {
      const KeyCode key = waitKey();
      const bool withPrefix = prefix;
      prefix = false;
      std::optional<std::int16_t> ending;
      if (key.charCode == 0) {
        ending = extendedKey(key.scanCode);
      } else {
        switch (key.charCode) {
          case 8:
          case 127:
            backspace();
            break;
          case 7:
            deleteAtCursor();
            break;
          case 19:
            if (withPrefix)
              moveTo(0);
            else
              moveTo(std::max(cursor_ - 1, 0));
            break;
          case 4:
            if (withPrefix)
              moveTo(length_);
            else
              moveTo(std::min(cursor_ + 1, length_));
            break;
          case 1:
            moveTo(wordLeft());
            break;
          case 6:
            moveTo(wordRight());
            break;
          case 25:
            if (withPrefix)
              clearToEnd();
            else
              refuse();
            break;
          case 22:
            flipInsertState();
            showShape();
            break;
          case 13:
          case 27:
            ending = tryEnd(key.charCode);
            break;
          case 17:
            prefix = true;
            break;
          case 5:
            ending = otherKey(kUp);
            break;
          case 24:
            ending = otherKey(kDown);
            break;
          case 18:
            ending = otherKey(kPageUp);
            break;
          case 3:
            ending = otherKey(kPageDown);
            break;
          default:
            if (key.charCode >= 32 && key.charCode <= 255)
              type(key.charCode);
            else
              refuse();
            break;
        }
      }
      if (ending) {
        length = length_;
        screen::setCursorShape(before.shape);
        screen::setCursorVisible(before.visible);
        return *ending;
      }
    }
  }

 private:
  std::optional<std::int16_t> extendedKey(std::int16_t scan) {
    switch (scan) {
      case kDelete:
        deleteAtCursor();
        break;
      case kLeft:
        moveTo(std::max(cursor_ - 1, 0));
        break;
      case kRight:
        moveTo(std::min(cursor_ + 1, length_));
        break;
      case kHome:
        moveTo(0);
        break;
      case kEnd:
        moveTo(length_);
        break;
      case kCtrlLeft:
        moveTo(wordLeft());
        break;
      case kCtrlRight:
        moveTo(wordRight());
        break;
      case kCtrlEnd:
        clearToEnd();
        break;
      case kInsert:
        showShape();
        break;  // waitKey has flipped the state already
      default:
        return otherKey(scan);
    }
    return std::nullopt;
  }

  // Up, Down, Page Up, Page Down and every extended key without a use of its own.
  std::optional<std::int16_t> otherKey(std::int16_t scan) {
    if (settings.exitOnOtherKeys != 0) return tryEnd(static_cast<std::int16_t>(-scan));
    refuse();
    return std::nullopt;
  }

  std::optional<std::int16_t> tryEnd(std::int16_t code) {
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

  void backspace() {
    if (cursor_ == 0) {
      refuse();
      return;
    }
    --cursor_;
    deleteAtCursor();
    placeCursor();
  }

  void deleteAtCursor() {
    if (cursor_ >= length_) return;
    std::copy(buffer_.begin() + cursor_ + 1, buffer_.begin() + length_, buffer_.begin() + cursor_);
    buffer_[static_cast<std::size_t>(length_ - 1)] = ' ';
    --length_;
    draw();
    placeCursor();
  }

  void clearToEnd() {
    std::fill(buffer_.begin() + cursor_, buffer_.begin() + length_, ' ');
    length_ = cursor_;
    draw();
    placeCursor();
  }

  bool wordStartsAt(int j) const {
    return buffer_[static_cast<std::size_t>(j - 1)] == ' ' &&
           buffer_[static_cast<std::size_t>(j)] != ' ';
  }

  int wordLeft() const {
    for (int j = cursor_ - 1; j >= 2; --j) {
      if (wordStartsAt(j)) return j;
    }
    return 0;
  }

  int wordRight() const {
    if (cursor_ == length_) return cursor_;
    for (int j = cursor_ + 1; j <= length_ - 1; ++j) {
      if (wordStartsAt(j)) return j;
    }
    return length_;
  }

  void moveTo(int index) {
    cursor_ = index;
    placeCursor();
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
};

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

std::int16_t editField(std::string& buffer, int& length, std::int16_t allowedClasses,
                       std::int16_t mustFill, int attribute) {
  if (buffer.empty()) return 0;
  Edit edit(buffer, length, allowedClasses, mustFill, attribute);
  return edit.run(length);
}

}  // namespace splintra::keyboard
