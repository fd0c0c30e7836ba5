#include "files/wildcard.h"

#include <cstddef>

namespace splintra::files {

namespace {

constexpr std::size_t kNameField = 8;
constexpr std::size_t kExtensionField = 3;

char asciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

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

bool isDosNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
  return kPunctuation.find(c) != std::string_view::npos;
}

bool isDosNamePart(std::string_view part, std::size_t width) {
  if (part.empty() || part.size() > width) return false;
  for (char c : part) {
    if (!isDosNameCharacter(c)) return false;
  }
  return true;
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
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return isDosNamePart(name, kNameField);
  return isDosNamePart(name.substr(0, dot), kNameField) &&
         isDosNamePart(name.substr(dot + 1), kExtensionField);
}

bool dosWildcardMatch(std::string_view pattern, std::string_view name) {
  if (!isDosName(name)) return false;
  const DosFields wanted = dosFields(pattern);
  const DosFields held = dosFields(name);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] != '?' && wanted[i] != held[i]) return false;
  }
  return true;
}

}  // namespace splintra::files
