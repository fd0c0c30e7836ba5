/*
 * Tests a job's prefix and tag in a fixed order, the first failure being the answer, and looks for
 * the input among the output set's members by file identity, not by name. The inputInOutputSet
 * overloads lead to the last one, which does the comparing. prefixFault and prefixIsSafe share
 * unsafeFault, so they agree on which characters are unsafe.
 */
#include "engine/job_checks.h"

#include <optional>
#include <string>

#include "engine/display_width.h"
#include "files/file_services.h"

namespace splintra::engine {

namespace {

constexpr std::string_view kForbidden = "/\\:*?.\"<>|+,;=[]";

// A blank or a character no DOS name may hold; None when there is neither.
PrefixFault unsafeFault(std::string_view prefix) {
  if (prefix.find(' ') != std::string_view::npos) return PrefixFault::Blank;
  if (prefix.find_first_of(kForbidden) != std::string_view::npos) {
    return PrefixFault::UnsafeCharacter;
  }
  return PrefixFault::None;
}

// Every character is one a field of the form takes when typed: codes 32 to 126.
bool typedInAField(std::string_view text) {
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code > 126) return false;
  }
  return true;
}

}  // namespace

PrefixFault prefixFault(std::string_view prefix) {
  if (prefix.empty()) return PrefixFault::Empty;
  // Tested before the length, so "AB*CDEF" gives UnsafeCharacter and not TooLong.
  if (const PrefixFault fault = unsafeFault(prefix); fault != PrefixFault::None) return fault;
  if (!typedInAField(prefix)) return PrefixFault::NotTyped;
  // Only codes 32 to 126 get this far, so the size in bytes is the number of characters.
  if (prefix.size() > kPrefixLength) return PrefixFault::TooLong;
  return PrefixFault::None;
}

bool prefixIsSafe(std::string_view prefix) {
  return unsafeFault(prefix) == PrefixFault::None;
}

TagFault tagFault(std::string_view tag) {
  const Utf8Text text = examineUtf8(tag);
  if (!text.valid) return TagFault::NotUtf8;
  if (text.control) return TagFault::ControlCharacter;
  if (text.columns > kTagLength) return TagFault::TooWide;
  return TagFault::None;
}

bool inputInOutputSet(std::string_view inputPath, const PageSet& set) {
  const std::optional<files::FileKey> input = files::identifyFile(inputPath);
  // An input that cannot be identified counts as outside the set.
  return input && inputInOutputSet(*input, set);
}

bool inputInOutputSet(const files::FileKey& input, const PageSet& set) {
  return inputInOutputSet(input, set.members());
}

bool inputInOutputSet(const files::FileKey& input, const std::vector<std::string>& members) {
  for (const std::string& name : members) {
    // A member that cannot be identified gives an empty optional, which equals no key, and the
    // search goes on.
    if (files::identifyFile(name) == input) return true;
  }
  return false;
}

}  // namespace splintra::engine
