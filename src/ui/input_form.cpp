#include "ui/input_form.h"

#include "files/ascii_case.h"
#include "keyboard/field_editor.h"
#include "screen/text_surface.h"
#include "ui/colors.h"

namespace splintra::ui {

namespace {

// Letters, digits, the other characters below 128 and the blank; 128-255 refused.
constexpr std::int16_t kAllowedClasses = keyboard::kClassLetters | keyboard::kClassDigits |
                                         keyboard::kClassOtherAscii | keyboard::kClassBlank;

// The same for every field: refused keys and a character typed into a full field beep.
constexpr keyboard::FieldSettings kFieldSettings{
    .fillChar = ' ',
    .exitOnOtherKeys = 0,
    .beepOnInvalid = -1,
    .beepWhenFull = -1,
    .fastWrite = screen::kSystemDisplayOptions.fastWrite,
};

constexpr std::int16_t kMustFill = 0;  // a field may end with any length

}  // namespace

FieldLayout fieldLayout(FormField field) {
  switch (field) {
    case FormField::Path:
      return {10, 6, 40, true};
    case FormField::Prefix:
      return {11, 46, 5, true};
    case FormField::Tag:
      break;
  }
  return {12, 33, 30, false};
}

std::string enterField(FormField field) {
  const FieldLayout layout = fieldLayout(field);
  std::string buffer(static_cast<std::size_t>(layout.width), ' ');
  int length = 0;
  screen::placeCursor(layout.row, layout.column);
  keyboard::configureField(kFieldSettings);
  // Whichever key ended the edit, the text as it stands is taken.
  (void)keyboard::editField(buffer, length, kAllowedClasses, kMustFill, attributeOf(PanelColors));
  screen::setCursorVisible(false);
  std::string value = buffer.substr(0, static_cast<std::size_t>(length));
  return layout.upperCase ? files::asciiUpper(std::move(value)) : value;
}

}  // namespace splintra::ui
