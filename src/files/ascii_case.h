#pragma once
// ASCII letter case, the only case DOS names know: never the locale's.

#include <cstddef>
#include <string>
#include <string_view>

namespace splintra::files {

constexpr char asciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  }
  return true;
}

inline std::string asciiUpper(std::string text) {
  for (char& c : text) c = asciiUpper(c);
  return text;
}

// The first characters a name must have, letter case aside, tested where the name lies (in a
// listing's buffer, where it ends at its NUL) before its length is known: each byte is folded
// by one OR and compared, the first byte first, so a name that begins otherwise costs a byte.
class AsciiCasePrefix {
 public:
  explicit AsciiCasePrefix(std::string_view prefix) {
    if (prefix.empty()) {
      // Every byte ORed with all ones gives all ones: every name begins so.
      firstFold_ = firstWant_ = static_cast<char>(0xFF);
      return;
    }
    firstFold_ = foldOf(prefix.front());
    firstWant_ = static_cast<char>(prefix.front() | firstFold_);
    for (const char c : prefix.substr(1)) {
      fold_.push_back(foldOf(c));
      want_.push_back(static_cast<char>(c | fold_.back()));
    }
    // No name holds a NUL, nor begins with one: a prefix that holds one is taken by none (and
    // no test reads past a name's end).
    if (prefix.find('\0') != std::string_view::npos) firstFold_ = firstWant_ = '\0';
  }

  // Whether the name at text, NUL-terminated and not empty, begins with the prefix. No byte
  // past its NUL is read: a NUL matches no character of the prefix.
  bool begins(const char* text) const {
    if (static_cast<char>(text[0] | firstFold_) != firstWant_) return false;
    for (std::size_t i = 0; i < want_.size(); ++i) {
      if (static_cast<char>(text[1 + i] | fold_[i]) != want_[i]) return false;
    }
    return true;
  }

 private:
  // A letter's two cases differ only in the bit 0x20: a byte with that bit set equals the
  // small letter exactly when the byte is the letter in either case. Other characters are
  // compared as they are.
  static constexpr char foldOf(char c) {
    return asciiUpper(c) >= 'A' && asciiUpper(c) <= 'Z' ? '\x20' : '\0';
  }

  char firstFold_ = 0;  // for the first character: 0x20 for a letter, else 0
  char firstWant_ = 0;  // the first character, a letter in small case
  std::string fold_;    // the same for the characters after it
  std::string want_;
};

}  // namespace splintra::files
