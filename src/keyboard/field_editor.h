#pragma once
// The one-line field editor: a field of fixed width drawn at the cursor, edited key by key
// until Enter or Escape (or, if configured, another extended key).

#include <cstdint>
#include <string>
#include <string_view>

namespace splintra::keyboard {

// Kept from one configureField to the next and used by every editField in between.
// A flag is on when non-zero.
struct FieldSettings {
  char fillChar = '_';               // shown in the cells after the text
  std::int16_t exitOnOtherKeys = 0;  // an unused extended key ends the edit (minus its scan)
  std::int16_t beepOnInvalid = 0;    // every refused key sounds the bell
  std::int16_t beepWhenFull = 0;     // a character typed with the cursor at the width beeps
  std::int16_t fastWrite = 0;        // DisplayOptions.fastWrite for the field's cells
};

// The settings in force (tests may reset them by assigning FieldSettings{}).
FieldSettings& fieldSettings();

// Character classes of allowedClasses (only the low 8 bits count).
inline constexpr std::int16_t kClassLetters = 1;
inline constexpr std::int16_t kClassDigits = 2;
inline constexpr std::int16_t kClassOtherAscii = 4;  // every other code 33..126
inline constexpr std::int16_t kClassHigh = 16;       // codes 128..255
inline constexpr std::int16_t kClassBlank = 32;

// Stores the four flags as on (-1) or off (0); the first character of fill becomes the fill
// character, an empty fill keeps the previous one.
void configureField(std::string_view fill, std::int16_t exitOnOtherKeys, std::int16_t beepOnInvalid,
                    std::int16_t beepWhenFull, std::int16_t fastWrite);

// The same with the settings named: configureField({.fillChar = ' ', .beepOnInvalid = -1}).
void configureField(const FieldSettings& wanted);

// Edits buffer in place; its size is the field's width W and its first `length` characters
// the text. The field starts at the cursor's position (the caller places it). Returns 13
// (Enter), 27 (Escape), minus the scan code of an extended key that ended the edit (with
// exitOnOtherKeys), or 0 for a buffer of width 0. On return `length` holds the text's length.
// A length outside 0..W on entry is taken as the nearest bound.
std::int16_t editField(std::string& buffer, int& length, std::int16_t allowedClasses,
                       std::int16_t mustFill, int attribute);

}  // namespace splintra::keyboard
