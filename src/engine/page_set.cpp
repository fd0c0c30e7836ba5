#include "engine/page_set.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "engine/line_passes.h"
#include "files/ascii_case.h"

namespace splintra::engine {
namespace {

// Characters before the dot of a DOS name.
constexpr std::size_t kLongestBaseName = 8;
constexpr int kTemporaryPage = 68;

bool contains(const std::vector<std::string>& names, std::string_view name,
              std::size_t first = std::string::npos) {
  const auto end = names.begin() + static_cast<std::ptrdiff_t>(std::min(first, names.size()));
  return std::any_of(names.begin(), end, [&](const std::string& held) {
    return files::equalsIgnoringAsciiCase(held, name);
  });
}

}  // namespace

std::string setPattern(std::string_view prefix) {
  std::string pattern(prefix);
  pattern += "*.ASC";
  return pattern;
}

std::string pageName(std::string_view prefix, int page) {
  // The number is composed as a count is shown (a blank, then its digits) and the blanks
  // are squeezed out of the whole name afterwards: the prefix's own blanks go too.
  std::string name;
  name.reserve(prefix.size() + 12);
  for (const char c : prefix) {
    if (c != ' ') name += c;
  }
  name += page < 10 ? "00" : "0";
  char digits[16];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), page);
  (void)error;  // an int always fits
  name.append(digits, end);
  name += ".ASC";
  // From 100 up the number has four digits with its zero. Where that would give the name a
  // ninth character before the dot, outside the set's pattern, the zero is left out.
  const std::size_t base = name.size() - 4;  // the characters before ".ASC"
  if (page >= 100 && base > kLongestBaseName) name.erase(base - 4, 1);
  return name;
}

std::string numberedPageName(std::string_view prefix, int page, int width) {
  char digits[16];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), page);
  (void)error;  // an int always fits
  const auto count = static_cast<int>(end - digits);
  std::string name(prefix);
  if (count < width) name.append(static_cast<std::size_t>(width - count), '0');
  name.append(digits, end);
  name += ".ASC";
  return name;
}

int pageNumberWidth(int pages) {
  int width = 1;
  for (int rest = pages; rest >= 10; rest /= 10) ++width;
  return std::max(width, 3);
}

std::string temporaryPageName(std::string_view prefix) {
  std::string name(prefix);
  name += '0';
  name += std::to_string(kTemporaryPage);
  name += ".ASC";
  return name;
}

LineNumber firstLineOfPage(int page) {
  return page == 1 ? 1 : kPageLines * (page - 1);
}

LineNumber lastLineOfPage(int page) {
  return kPageLines * page - 1;
}

int regularPages(LineNumber lines) {
  return lines / kPageLines;
}

int findFinalPage(std::string_view prefix, int count,
                  const std::function<bool(const std::string& name)>& claim) {
  const std::string temporary = temporaryPageName(prefix);
  for (int page = std::max(count, 1); page <= kHighestFinalPage; ++page) {
    const std::string name = pageName(prefix, page);
    if (files::equalsIgnoringAsciiCase(name, temporary) || claim(name)) return page;
  }
  return 0;
}

PageSet PageSet::list(std::string_view prefix, files::FolderNames& names) {
  return PageSet(std::string(prefix), files::listMatchingEntries(setPattern(prefix), names));
}

PageSet::PageSet(std::string prefix, std::vector<files::MatchingEntry> entries)
    : prefix_(std::move(prefix)), entries_(std::move(entries)) {}

std::vector<std::string> PageSet::members() const {
  std::vector<std::string> names;
  for (const files::MatchingEntry& entry : entries_) {
    if (entry.kind == files::EntryKind::PlainFile) names.push_back(entry.name);
  }
  return names;
}

const files::MatchingEntry* PageSet::find(std::string_view name) const {
  for (const files::MatchingEntry& entry : entries_) {
    if (files::equalsIgnoringAsciiCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

std::vector<PlannedPage> PageSet::plan(LineNumber lines,
                                       const std::vector<std::string>& deleted) const {
  // What the folder holds under the set's names once the job has written its regular pages
  // and its temporary page, and which of those are plain files.
  std::vector<std::string> held;
  std::vector<std::string> plain;
  for (const files::MatchingEntry& entry : entries_) {
    if (contains(deleted, entry.name)) continue;
    held.push_back(entry.name);
    if (entry.kind == files::EntryKind::PlainFile) plain.push_back(entry.name);
  }
  std::vector<PlannedPage> pages;
  const int regular = regularPages(lines);
  // The regular pages' names differ from one another in their numbers: only the names the
  // folder held can be one of them.
  const std::size_t listedPlain = plain.size();
  const std::size_t listedHeld = held.size();
  for (int page = 1; page <= regular; ++page) {
    pages.push_back({page, pageName(prefix_, page), firstLineOfPage(page), lastLineOfPage(page)});
    if (!contains(plain, pages.back().name, listedPlain)) plain.push_back(pages.back().name);
    if (!contains(held, pages.back().name, listedHeld)) held.push_back(pages.back().name);
  }
  const std::string temporary = temporaryPageName(prefix_);
  if (!contains(plain, temporary)) plain.push_back(temporary);
  const int count = static_cast<int>(plain.size());
  const int final =
      findFinalPage(prefix_, count, [&](const std::string& name) { return !contains(held, name); });
  pages.push_back({final, pageName(prefix_, final), firstLineOfPage(regular + 1), lines});
  return pages;
}

}  // namespace splintra::engine
