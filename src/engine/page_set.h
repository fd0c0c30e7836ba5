#pragma once
// The page files of one prefix and what every job knows of them: the set's pattern, the
// name and the lines of page k, the trailer every page ends with, how the final page's
// number is found, and the one listing of the set a job makes.
//
// The set of a prefix is what the folder holds under names matching prefix + "*.ASC":
// page files of earlier jobs, a leftover temporary page (prefix + "068.ASC") and any other
// name such as ABOUT.ASC for the prefix AB. Its members are the plain files among them;
// folders, pipes, devices and dangling links are listed too, as they hold names a page
// file may need.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_store.h"
#include "files/file_services.h"

namespace splintra::files {
class FolderNames;  // files/folder_names.h
}  // namespace splintra::files

namespace splintra::engine {

// What follows the last line of every page: three empty lines.
inline constexpr std::string_view kPageTrailer = "\r\n\r\n\r\n";
inline constexpr int kHighestFinalPage = 999;

// prefix + "*.ASC".
std::string setPattern(std::string_view prefix);

// The name of page k: the prefix, "00" below 10 and "0" otherwise, the number, ".ASC",
// with every blank removed (also any blank of the prefix): page 3 of ABC is ABC003.ASC,
// page 100 ABC0100.ASC. The name never has more than 8 characters before the dot, so the
// set's pattern matches it: where the zero in front of a number from 100 up would make a
// ninth, it is left out (page 103 of ABCDE is ABCDE103.ASC).
std::string pageName(std::string_view prefix, int page);

// The command line's name of page k: the prefix, k with leading zeros to `width` digits
// (more when k has more), ".ASC": page 3 of ABC at width 4 is ABC0003.ASC.
std::string numberedPageName(std::string_view prefix, int page, int width);

// The width of the numbers of a set of that many pages: their digits, at least 3.
int pageNumberWidth(int pages);

// prefix + "068.ASC", the name the final page is gathered under.
std::string temporaryPageName(std::string_view prefix);

// Regular page k holds lines firstLineOfPage(k) to lastLineOfPage(k): 1 to 59 for page 1,
// then 60 (k - 1) to 60 k - 1.
LineNumber firstLineOfPage(int page);
LineNumber lastLineOfPage(int page);

// The regular pages a job of that many lines writes; the final page follows them.
int regularPages(LineNumber lines);

// The final page's number for a count of the set: from the count (at least 1) upward, the
// first number whose name claim takes; the temporary page's own name is taken without
// asking, as the file already holds it. 0 when no number up to kHighestFinalPage is taken.
int findFinalPage(std::string_view prefix, int count,
                  const std::function<bool(const std::string& name)>& claim);

// A page a job writes: its number, name and lines.
struct PlannedPage {
  int number = 0;
  std::string name;
  LineNumber first = 0;
  LineNumber last = 0;  // below first when the page holds no line
};

// The set as one listing of the current folder found it when the job began. Under the
// folder lock no other program changes it while the job runs, so the listing serves the
// whole job: the lookups of page names and the final page's count use the same names
// (see files::listMatchingEntries), as the job's own changes are followed. The names are
// the job's own (files::FolderNames), made when it begins and gone when it ends, so the next
// job lists its folder afresh.
class PageSet {
 public:
  // Begins a job: the current folder listed once, through names and into them. Fatal when it
  // cannot be listed.
  static PageSet list(std::string_view prefix, files::FolderNames& names);

  PageSet(std::string prefix, std::vector<files::MatchingEntry> entries);

  const std::string& prefix() const { return prefix_; }
  // Every entry whose name matches the pattern, whatever it is, in the folder's order.
  const std::vector<files::MatchingEntry>& entries() const { return entries_; }
  // The names of the plain files among them, in the folder's order.
  std::vector<std::string> members() const;
  // The entry of that name without regard to case; null when there is none.
  const files::MatchingEntry* find(std::string_view name) const;

  // The pages a job of that many lines writes here once the entries named in deleted are
  // gone: the regular pages, then the final page numbered as completeFinalPage numbers it
  // (the plain files left, the regular pages and the temporary page counted, and the number
  // moved past names the folder holds).
  std::vector<PlannedPage> plan(LineNumber lines, const std::vector<std::string>& deleted) const;

 private:
  std::string prefix_;
  std::vector<files::MatchingEntry> entries_;
};

}  // namespace splintra::engine
