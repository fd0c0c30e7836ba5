/*
 * Finds the page files of a prefix by the shape of their names and answers questions about them.
 * list() hands isNumberedPageName to the folder listing as its filter, and the entries are kept
 * with their kinds. members() then uses the plain files and blockingEntry() the others. Both work
 * on that one listing, so later changes in the folder don't show.
 */
#include "engine/numbered_set.h"

#include <algorithm>
#include <utility>

#include "files/ascii_case.h"

namespace splintra::engine {
namespace {

constexpr std::string_view kExtension = ".ASC";

// The digits of a name of the set (between the prefix and ".ASC").
std::string_view digitsOf(std::string_view prefix, std::string_view name) {
  // Needs a name at least as long as prefix and extension together, or the unsigned subtraction
  // wraps. "AB001.ASC" with prefix "AB" gives 9 - 2 - 4 = 3 digits.
  return name.substr(prefix.size(), name.size() - prefix.size() - kExtension.size());
}

}  // namespace

bool isNumberedPageName(std::string_view prefix, std::string_view name) {
  // Must come first: it keeps the slices below in range and leaves at least one digit, as all_of
  // accepts an empty range. "AB.ASC" has 6 characters where "AB" needs 7.
  if (name.size() < prefix.size() + 1 + kExtension.size()) return false;
  if (!files::equalsIgnoringAsciiCase(name.substr(0, prefix.size()), prefix)) return false;
  if (!files::equalsIgnoringAsciiCase(name.substr(name.size() - kExtension.size()), kExtension)) {
    return false;
  }
  const std::string_view digits = digitsOf(prefix, name);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string numberedSetName(std::string_view prefix) {
  return std::string(prefix) + "<number>" + std::string(kExtension);
}

NumberedSet NumberedSet::list(std::string_view prefix, int folderFd) {
  return NumberedSet(
      std::string(prefix),
      files::listCurrentFolderWhere(folderFd, prefix, prefix.size() + 1 + kExtension.size(),
                                    isNumberedPageName));
}

NumberedSet::NumberedSet(std::string prefix, std::vector<files::MatchingEntry> entries)
    : prefix_(std::move(prefix)), entries_(std::move(entries)) {}

std::vector<std::string> NumberedSet::members() const {
  std::vector<std::string> names;
  for (const files::MatchingEntry& entry : entries_) {
    if (entry.kind == files::EntryKind::PlainFile) names.push_back(entry.name);
  }
  // Sorted by bytes, so capitals come before small letters: "P002.ASC" before "p0100.asc".
  std::sort(names.begin(), names.end());
  return names;
}

const files::MatchingEntry* NumberedSet::blockingEntry(int pages, int width) const {
  for (const files::MatchingEntry& entry : entries_) {
    if (entry.kind == files::EntryKind::PlainFile) continue;
    const std::string_view digits = digitsOf(prefix_, entry.name);
    // Comparing widths also bounds the number built below: up to 18 digits fit a long long.
    if (digits.size() != static_cast<std::size_t>(width)) continue;
    // The digits of a name at that width, as a number: page 0 is no page.
    long long number = 0;
    for (const char c : digits) number = number * 10 + (c - '0');
    // The pointer leads into entries_, so it lasts no longer than the set.
    if (number >= 1 && number <= pages) return &entry;
  }
  return nullptr;
}

}  // namespace splintra::engine
