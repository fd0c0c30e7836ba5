#include "files/wildcard.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "files/ascii_case.h"

namespace splintra::files {

namespace {

constexpr std::size_t kNameField = 8;
constexpr std::size_t kExtensionField = 3;

void layField(std::string_view part, char* field, std::size_t width) {
  std::size_t at = 0;
  for (char c : part) {
    if (at == width) break;
    if (c == '*') {
      while (at < width) field[at++] = '?';
      break;
    }
    field[at++] = asciiUpper(c);
  }
  while (at < width) field[at++] = ' ';
}

// The characters a DOS name may hold, by byte value: letters, digits and the punctuation
// below.
constexpr std::array<bool, 256> kDosNameCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view("!#$%&'()-@^_`{}~")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

bool isDosNameCharacter(char c) {
  return kDosNameCharacters[static_cast<unsigned char>(c)];
}

// A blank may stand in the name part, where the system's own page files carry the blanks of
// their prefix, but not in the extension, and a part is never blanks alone.
bool isDosNamePart(std::string_view part, std::size_t width, bool blanksAllowed) {
  if (part.empty() || part.size() > width) return false;
  bool nonBlank = false;
  for (char c : part) {
    if (c == ' ' && blanksAllowed) continue;
    if (!isDosNameCharacter(c)) return false;
    nonBlank = true;
  }
  return nonBlank;
}

}  // namespace

DosFields dosFields(std::string_view component) {
  DosFields fields{};
  const std::size_t dot = component.find('.');
  const std::string_view name = component.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
  layField(name, fields.data(), kNameField);
  layField(extension, fields.data() + kNameField, kExtensionField);
  return fields;
}

bool isDosName(std::string_view name) {
  // A trailing blank is not part of a name: such a host name would be delivered and then
  // used as another file's name.
  if (name.empty() || name.back() == ' ') return false;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return isDosNamePart(name, kNameField, true);
  return isDosNamePart(name.substr(0, dot), kNameField, true) &&
         isDosNamePart(name.substr(dot + 1), kExtensionField, false);
}

bool dosWildcardMatch(std::string_view pattern, std::string_view name) {
  return DosPattern(pattern).matches(name);
}

bool DosPattern::matches(std::string_view name) const {
  if (!isDosName(name)) return false;
  const DosFields held = dosFields(name);
  for (std::size_t i = 0; i < wanted_.size(); ++i) {
    if (wanted_[i] != '?' && wanted_[i] != held[i]) return false;
  }
  return true;
}

}  // namespace splintra::files
