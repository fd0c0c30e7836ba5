// Random key streams into fields of random width and position, empty or holding a text at
// the start (with a length that may lie outside the field). At every key wait the field on
// the screen must show the text then fill only, the buffer must be blank from the text's
// end on, and the cursor must stand within the text (or on the last column when one past).
// When the edit ends, the length lies within the field (the whole field with mustFill) and
// the exit code is one the editor can give.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "keyboard/field_editor.h"
#include "keyboard/key_source.h"
#include "keyboard/key_wait.h"
#include "screen/display.h"
#include "screen/text_surface.h"

namespace {

using namespace splintra;

constexpr char kFill = '\x01';  // never typed: the cells show where the text ends
constexpr int kRow = 12;
constexpr std::int16_t kScans[] = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 115, 116, 117, 59, 0};

struct OutOfKeys {};

void check(bool ok) {
  if (!ok) std::abort();
}

class FuzzKeys : public keyboard::KeySource {
 public:
  FuzzKeys(const std::uint8_t* data, std::size_t size, const std::string& buffer, int column)
      : data_(data), size_(size), buffer_(buffer), column_(column) {}

  keyboard::KeyCode nextKey() override {
    checkField();
    if (size_ < 2) throw OutOfKeys{};
    const std::uint8_t kind = data_[0], value = data_[1];
    data_ += 2;
    size_ -= 2;
    if (kind & 1) {
      const auto scan = (kind & 2) ? value : kScans[value % std::size(kScans)];
      return keyboard::KeyCode{0, static_cast<std::int16_t>(scan)};
    }
    return keyboard::KeyCode{value, static_cast<std::int16_t>(kind >> 1)};
  }

  void checkField() const {
    const auto& display = screen::display();
    const int width = static_cast<int>(buffer_.size());
    int length = 0;
    while (length < width && display.at(kRow, column_ + length).character != kFill) {
      check(display.at(kRow, column_ + length).character ==
            static_cast<std::uint8_t>(buffer_[static_cast<std::size_t>(length)]));
      ++length;
    }
    for (int i = length; i < width; ++i) {
      check(display.at(kRow, column_ + i).character == kFill);
      check(buffer_[static_cast<std::size_t>(i)] == ' ');
    }
    const int cursor = display.cursor().column - column_;
    check(display.cursor().row == kRow);
    check(cursor >= 0 && cursor <= length);
    check(display.cursor().visible);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  const std::string& buffer_;
  int column_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int width = data[0] % 81;
  const int column = 1 + data[1] % (81 - width > 0 ? 81 - width : 1);
  const std::uint8_t flags = data[2];
  const auto classes = static_cast<std::int16_t>(data[3] | ((flags & 0x80) << 1));

  screen::display().reset();
  keyboard::fieldSettings() = keyboard::FieldSettings{};
  keyboard::configureField(std::string(1, kFill), flags & 1, flags & 2, flags & 4, 0);
  keyboard::setInsertState((flags & 8) != 0);
  screen::setCursorVisible(false);
  screen::placeCursor(kRow, column);

  std::string buffer(static_cast<std::size_t>(width), ' ');
  data += 4;
  size -= 4;
  int length = 0;
  if ((flags & 32) && size > 0) {
    // A text at the start: its length, possibly outside 0..width, then its characters.
    length = static_cast<std::int8_t>(data[0]);
    ++data;
    --size;
    const int textLength = length < 0 ? 0 : (length > width ? width : length);
    for (int i = 0; i < textLength; ++i) {
      const std::uint8_t b = size > 0 ? data[0] : 'a';
      if (size > 0) {
        ++data;
        --size;
      }
      buffer[static_cast<std::size_t>(i)] = static_cast<char>(33 + b % 94);
    }
  }
  const bool mustFill = (flags & 16) != 0;
  FuzzKeys keys(data, size, buffer, column);
  keyboard::setKeySource(&keys);
  const int givenLength = length;
  try {
    const std::int16_t exitCode =
        keyboard::editField(buffer, length, classes, mustFill ? -1 : 0, 0x1F);
    if (width == 0) {
      check(exitCode == 0 && length == givenLength);  // nothing to edit: ends at once
    } else {
      check(length >= 0 && length <= width);
      // With exitOnOtherKeys an extended key ends it with minus its scan code (0 for scan 0).
      check(exitCode == 13 || exitCode == 27 || ((flags & 1) && exitCode <= 0));
      if (mustFill) check(length == width);
      check(!screen::display().cursor().visible);
    }
    for (int i = length < 0 ? 0 : length; i < width; ++i)
      check(buffer[static_cast<std::size_t>(i)] == ' ');
  } catch (const OutOfKeys&) {
  }
  check(buffer.size() == static_cast<std::size_t>(width));
  keyboard::setKeySource(nullptr);
  return 0;
}
