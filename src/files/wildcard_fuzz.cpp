// Fuzzes the DOS wildcard matcher against a direct model of the 8+3 field rules.
// Input: the first byte chooses where the rest splits into pattern and name. Random bytes
// seldom make a pattern that matches a name, so a second pattern is also derived from the
// name itself, the pattern's bytes choosing per position: keep, "?", "*", other case, or
// another character (a near miss).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/wildcard.h"

namespace {

constexpr std::string_view kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'()-@^_`{}~";

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The name part may hold blanks (not blanks alone), the extension none.
bool modelPartOk(std::string_view part, std::size_t width, bool blanks) {
  if (part.empty() || part.size() > width) return false;
  const std::string allowed = std::string(kNameCharacters) + (blanks ? " " : "");
  return part.find_first_not_of(allowed) == std::string_view::npos &&
         part.find_first_not_of(' ') != std::string_view::npos;
}

bool modelIsDosName(std::string_view name) {
  std::size_t dots = 0;
  for (char c : name) dots += c == '.';
  if (dots > 1 || name.empty() || name.back() == ' ') return false;
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return modelPartOk(name, 8, true);
  return modelPartOk(name.substr(0, dot), 8, true) && modelPartOk(name.substr(dot + 1), 3, false);
}

// One field: upper-cased characters, a "*" turning the rest into "?", cut and
// blank-padded to the width.
std::string modelField(std::string_view part, std::size_t width) {
  std::string field;
  for (char c : part) {
    if (c == '*') {
      if (field.size() < width) field.append(width - field.size(), '?');
      break;
    }
    field += upper(c);
  }
  field.resize(width, ' ');
  return field;
}

std::string modelFields(std::string_view component) {
  const std::size_t dot = component.find('.');
  if (dot == std::string_view::npos) return modelField(component, 8) + modelField("", 3);
  return modelField(component.substr(0, dot), 8) + modelField(component.substr(dot + 1), 3);
}

bool modelMatch(std::string_view pattern, std::string_view name) {
  if (!modelIsDosName(name)) return false;
  const std::string wanted = modelFields(pattern);
  const std::string held = modelFields(name);
  for (std::size_t i = 0; i < 11; ++i) {
    if (wanted[i] != '?' && wanted[i] != held[i]) return false;
  }
  return true;
}

void check(bool condition) {
  if (!condition) std::abort();
}

std::string derivedPattern(std::string_view name, std::string_view steering) {
  std::string pattern;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char choice =
        steering.empty() ? 0 : static_cast<unsigned char>(steering[i % steering.size()]);
    const char c = name[i];
    switch (choice % 8) {
      case 1:
        pattern += c == '.' ? c : '?';
        break;
      case 2:
        pattern += '*';
        if (choice & 8) return pattern;  // the rest of the name left out
        // the "*" stands for the rest of its field; the name goes on after it
        break;
      case 3:
        pattern += upper(c) == c ? lower(c) : upper(c);
        break;
      case 4:
        pattern += c == 'Z' || c == 'z' ? 'A' : static_cast<char>(c + 1);
        break;
      default:
        pattern += c;
    }
  }
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = data[0] % (rest.size() + 1);
  const std::string_view pattern = rest.substr(0, split);
  const std::string_view name = rest.substr(split);

  const bool matches = splintra::files::dosWildcardMatch(pattern, name);
  check(matches == modelMatch(pattern, name));
  check(splintra::files::isDosName(name) == modelIsDosName(name));

  const splintra::files::DosFields fields = splintra::files::dosFields(pattern);
  check(std::string(fields.begin(), fields.end()) == modelFields(pattern));

  // Letter case never counts; a DOS name matches itself and "*.*".
  std::string lowered(name);
  for (char& c : lowered) c = lower(c);
  check(splintra::files::dosWildcardMatch(pattern, lowered) == matches);
  if (modelIsDosName(name)) {
    check(splintra::files::dosWildcardMatch(name, name));
    check(splintra::files::dosWildcardMatch("*.*", name));
  }

  const std::string derived = derivedPattern(name, pattern);
  check(splintra::files::dosWildcardMatch(derived, name) == modelMatch(derived, name));
  return 0;
}
