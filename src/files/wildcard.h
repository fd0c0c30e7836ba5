#pragma once
// DOS wildcard matching.
//
// A pattern's last component and an entry's name are each laid into the 11 positions of
// a DOS directory entry: the part before the first dot into 8, the part after it into 3,
// upper-cased (ASCII), characters beyond a field dropped, a "*" filling the rest of its
// field with "?", unused positions blank. An entry matches when every position holds "?"
// in the pattern or the same character in both; a "?" therefore also matches a position
// left empty by a shorter name.
//
// Only names DOS could hold take part. Such a name has 1 to 8 characters, then
// optionally one dot and 1 to 3 characters, and each character is an ASCII letter, a
// digit or one of ! # $ % & ' ( ) - @ ^ _ ` { } ~ (the characters DOS accepts in a
// name, less those of other code pages). The part before the dot may also hold blanks
// (page files take the blanks of their prefix), though not blanks alone; the extension
// holds none, and the name never ends with one. So no second dot, no leading dot, no
// wildcard, no byte outside ASCII. Every other host name never matches any pattern:
// nothing can be delivered, deleted or counted under a name cut short.

#include <array>
#include <string_view>

namespace splintra::files {

using DosFields = std::array<char, 11>;

// The 11 positions of a pattern or name, laid out as above.
DosFields dosFields(std::string_view component);

// True when name is a name DOS could hold.
bool isDosName(std::string_view name);

// True when name (a DOS name; any other never matches) matches pattern (one component
// that may hold "*" and "?").
bool dosWildcardMatch(std::string_view pattern, std::string_view name);

// A pattern laid out once, for matching many names against it as dosWildcardMatch does.
class DosPattern {
 public:
  DosPattern() = default;
  explicit DosPattern(std::string_view pattern) : wanted_(dosFields(pattern)) {}
  bool matches(std::string_view name) const;

 private:
  DosFields wanted_{};
};

}  // namespace splintra::files
