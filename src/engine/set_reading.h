#pragma once
// A set of page files read back and checked against what a job writes, page by page, each
// page read once: the command line's set of a prefix (the plain files named prefix + digits +
// ".ASC", without regard to case) in the current folder. The set is whole when it holds pages
// 1 to N under names of one width, max(3, digits of N), none twice in another case; every
// page has the page layout, the same tag at the same column and "Page k" for its own number
// k; pages 1 to N - 1 are full (59 body lines on page 1, 60 on the others), and page N has
// the final page's layout (two empty lines, then its lines). A page that follows the final
// page is left from another set.
//
// Where the pages cannot tell, the reading says so instead of guessing: a full page whose
// first two lines are empty reads also as a final page of 58 lines (page 1: 57), so when the
// last page found is such a page it is taken as the final page, and the report says that a
// later page could be missing.
//
// The bodies of the pages go to a sink in page order as each page is found whole, up to the
// first problem (or, when told to go on, every page as well as it can be read).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace splintra::engine {

class PageBodySink {
 public:
  // lines: the body lines of a page, each ended by CR LF, with a final page's two empty
  // lines left out. For a page whose layout is broken (only when told to go on), damaged is
  // true and lines is the page file whole.
  virtual void page(std::string_view lines, bool damaged) = 0;

 protected:
  ~PageBodySink() = default;
};

// A problem of the set: the name of the page it is about (as the folder holds it, or as the
// set names a page that is missing) and what was found, as in "ABC004.ASC" and "missing".
struct SetProblem {
  std::string name;
  std::string what;
};

struct SetReport {
  // In page order.
  std::vector<SetProblem> problems;
  bool noPages = false;    // the folder holds no name of the set
  bool fileError = false;  // a page could not be read (a problem names it)
  // Of a whole set: its pages, the lines they hold, the tag without its blanks.
  std::uint64_t pages = 0;
  std::uint64_t lines = 0;
  std::string tag;
  // The final page reads as a full page too: a later page could be missing.
  bool finalPageAlsoFull = false;
  // The final page holds no empty line: the set may be one the screen program or --dos
  // wrote, whose final page leaves empty lines out (only for sets of up to 67 pages, all
  // such a job can write).
  bool finalPageWithoutEmptyLine = false;

  bool whole() const { return problems.empty() && !noPages; }
};

// The most pages a set of the screen program's line limit has.
inline constexpr std::uint64_t kLargestLimitedSet = 67;

// The page number of a name of the set of prefix (prefix + digits + ".ASC", without regard
// to case) and the number of its digits; false for another name.
bool setPageNumber(std::string_view name, std::string_view prefix, std::uint64_t& number,
                   int& width);

// Reads the set of prefix (upper case) in the current folder, handing the pages to sink
// (none: nullptr) while no problem has been found, or every page with goOn. A folder that
// cannot be listed raises FatalError naming ".".
SetReport readSet(std::string_view prefix, PageBodySink* sink, bool goOn = false);

}  // namespace splintra::engine
