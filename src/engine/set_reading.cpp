/*
 * Reads a set of numbered page files back from the current folder, checks it as it goes and hands
 * the page bodies in page order to a sink. setPageNumber picks the set's names out of the folder,
 * setWidth settles how many digits they have, and readSet then walks the pages by ascending
 * number, reading one file at a time. Each finding goes into Problems under its page number, and
 * those found so far decide whether a page still reaches the sink. The final page, once met, turns
 * all later pages into leftovers of another set.
 */
#include "engine/set_reading.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "engine/grouped_number.h"
#include "engine/page_reading.h"
#include "files/ascii_case.h"
#include "files/folder_entries.h"
#include "files/printable_name.h"
#include "files/whole_file.h"
#include "process/error_vocabulary.h"

namespace splintra::engine {

namespace {

// A set of 12 pages is still named in three digits, one of 1200 pages in four.
constexpr int kLeastWidth = 3;
// Eighteen digits stay far below 2^64, so neither the sum in setPageNumber nor a later number + 1
// can wrap, and UINT64_MAX stays free to mean an exhausted list.
constexpr std::size_t kLongestNumber = 18;  // digits beyond are no page number of ours

// A name of the set kept whole. The number is 0 both for a real page 0 and for a name with more
// digits than kLongestNumber; the width still tells such names apart.
struct Name {
  std::string name;
  std::uint64_t number = 0;
  int width = 0;
  files::EntryKind kind = files::EntryKind::PlainFile;
};

// Zero has one digit, as the count starts at 1 and the loop does not run.
int digitsOf(std::uint64_t number) {
  int digits = 1;
  while (number >= 10) {
    number /= 10;
    ++digits;
  }
  return digits;
}

int widthFor(std::uint64_t pages) {
  return std::max(kLeastWidth, digitsOf(pages));
}

// True when every column of the tag holds a character a tag may hold (codes 32 to 126).
bool printableColumns(std::string_view columns) {
  // A byte above 127 fails whether char is signed or not: as a signed value it is negative, so
  // below 32, and as an unsigned one it is above 126.
  return std::all_of(columns.begin(), columns.end(), [](char c) { return c >= 32 && c <= 126; });
}

// A tag in a message: in double quotes, or escaped as a name is where it holds a byte no tag
// holds (a header line of a damaged page may hold anything).
std::string quotedTag(std::string_view tag) {
  // An empty tag passes the test and comes out as two quotes with nothing between them.
  if (!printableColumns(tag)) return files::printableName(tag);
  return "\"" + std::string(tag) + "\"";
}

// The problems, kept with the page each one is about so that they come out in page order.
class Problems {
 public:
  void add(std::uint64_t page, std::string_view name, const std::string& what) {
    lines_.emplace_back(page, SetProblem{std::string(name), what});
  }
  bool any() const { return !lines_.empty(); }
  std::vector<SetProblem> inPageOrder() {
    // The sort must be stable: problems of one page keep the order in which they were found. Those
    // filed under page 0 come first.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SetProblem> lines;
    // The texts are moved out, so this is called once, after the last add.
    for (auto& line : lines_) lines.push_back(std::move(line.second));
    return lines;
  }

 private:
  std::vector<std::pair<std::uint64_t, SetProblem>> lines_;
};

// A plain file named as a job names its pages: the number and the number of digits.
struct Listed {
  // Both fields are narrower than what setPageNumber returns; readSet checks the ranges before it
  // stores a name here.
  std::uint32_t number;
  std::uint8_t width;
};

// The width the set is named in: of the widths that hold a page 1, the one with the most
// names, else the width with the most names; the narrower on a tie.
int setWidth(const std::vector<Listed>& plain, const std::vector<Name>& other) {
  // The pair compares page 1 first and the count second. With 001 and 002 beside 0002 to 0009,
  // width 3 has (true, 2) and width 4 has (false, 8), so width 3 wins despite fewer names.
  std::map<int, std::pair<bool, std::size_t>> widths;  // width -> (page 1, names)
  const auto count = [&](int width, std::uint64_t number) {
    auto& key = widths[width];
    key.first = key.first || number == 1;
    ++key.second;
  };
  for (const Listed& listed : plain) count(listed.width, listed.number);
  for (const Name& name : other) count(name.width, name.number);
  int best = 0;
  std::pair<bool, std::size_t> bestKey{false, 0};
  for (const auto& [width, key] : widths) {
    // The map runs from narrow to wide and only a greater key replaces the best, which leaves the
    // narrower width on a tie. No name has width 0, so 0 can mean that nothing is chosen yet.
    if (best == 0 || key > bestKey) {
      best = width;
      bestKey = key;
    }
  }
  return best;
}

std::string describeType(mode_t type) {
  // None of the S_IS tests matches 0, so without this line a dangling link would be called merely
  // not a regular file.
  if (type == 0) return "a link that leads nowhere, not a page file";
  if (S_ISDIR(type)) return "a folder, not a page file";
  if (S_ISFIFO(type)) return "a FIFO, not a page file";
  if (S_ISSOCK(type)) return "a socket, not a page file";
  if (S_ISCHR(type) || S_ISBLK(type)) return "a device, not a page file";
  return "not a regular file";
}

std::string linesText(std::uint64_t lines) {
  return groupedNumber(lines) + (lines == 1 ? " line" : " lines");
}

}  // namespace

// Splits a name into prefix, digits and extension, ignoring letter case: with prefix ABC,
// abc012.asc gives number 12 and width 3. On false, number and width are left as they were.
bool setPageNumber(std::string_view name, std::string_view prefix, std::uint64_t& number,
                   int& width) {
  constexpr std::string_view kExtension = ".ASC";
  // At least one digit must remain between prefix and extension; this also keeps the substr
  // arithmetic below from going under zero.
  if (name.size() <= prefix.size() + kExtension.size()) return false;
  if (!files::equalsIgnoringAsciiCase(name.substr(0, prefix.size()), prefix)) return false;
  if (!files::equalsIgnoringAsciiCase(name.substr(name.size() - kExtension.size()), kExtension)) {
    return false;
  }
  const std::string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - kExtension.size());
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    if (digits.size() <= kLongestNumber) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // A number too long to be a page's still belongs to the set's names, as a width of its own.
  number = digits.size() <= kLongestNumber ? value : 0;
  width = static_cast<int>(digits.size());
  return true;
}

// Problems with the names are gathered before any page is read, so without goOn a single one of
// them keeps every page from the sink. A problem met later stops only the pages from there on: if
// page 3 is missing, pages 1 and 2 have already been handed over. The caller must therefore look
// at the report before it relies on what the sink received.
SetReport readSet(std::string_view prefix, PageBodySink* sink, bool goOn) {
  SetReport report;
  Problems problems;
  // A set of any size is listed into a few bytes a page: the plain files named exactly as a
  // job names them by their numbers only; every other name of the set (another letter case,
  // no plain file, a number past 32 bits) whole, as there are few of those.
  std::vector<Listed> plain;
  std::vector<Name> other;
  files::listCurrentFolder(
      [&](std::string_view name) {
        std::uint64_t number = 0;
        int width = 0;
        return setPageNumber(name, prefix, number, width);
      },
      [&](std::string_view name, files::EntryKind kind) {
        Name entry;
        setPageNumber(name, prefix, entry.number, entry.width);
        // A name may be dropped for its number only if nameOf can rebuild it exactly, hence the
        // case-sensitive test of prefix and extension. The range tests guard the two narrowing
        // casts.
        if (kind == files::EntryKind::PlainFile && entry.number != 0 &&
            entry.number <= std::numeric_limits<std::uint32_t>::max() && entry.width <= 255 &&
            name.substr(0, prefix.size()) == prefix && name.ends_with(".ASC")) {
          plain.push_back(
              {static_cast<std::uint32_t>(entry.number), static_cast<std::uint8_t>(entry.width)});
          return;
        }
        entry.name = name;
        entry.kind = kind;
        other.push_back(std::move(entry));
      });
  if (plain.empty() && other.empty()) {
    report.noPages = true;
    return report;
  }

  // The pages of the set's width by number; the names of another width are another set's.
  const int width = setWidth(plain, other);
  // Number 7 in 3 digits gives 007. A number with more digits than asked for is not cut, so the
  // page after 999 is named 1000.
  const auto nameOf = [&](std::uint64_t number, int digits) {
    std::string text = std::to_string(number);
    if (text.size() < static_cast<std::size_t>(digits)) {
      text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    }
    return std::string(prefix) + text + ".ASC";
  };
  const auto pageName = [&](std::uint64_t number) { return nameOf(number, width); };
  const auto otherWidth = [&](int digits) {
    return "numbered in " + std::to_string(digits) + " digits, the set in " + std::to_string(width);
  };
  for (const Listed& listed : plain) {
    if (listed.width != width) {
      problems.add(listed.number, nameOf(listed.number, listed.width), otherWidth(listed.width));
    }
  }
  // What remains has one prefix, one letter case and one width, so no two entries share a number
  // and sorting by number alone is enough.
  std::erase_if(plain, [&](const Listed& listed) { return listed.width != width; });
  std::sort(plain.begin(), plain.end(),
            [](const Listed& a, const Listed& b) { return a.number < b.number; });
  for (const Name& name : other) {
    if (name.width != width) {
      problems.add(name.number, name.name, otherWidth(name.width));
    } else if (name.number == 0) {
      problems.add(0, name.name, "page 0, which no set has");
    }
  }
  // Erased only after the loop above has reported them. If nothing is left, highest becomes 0 and
  // no page is read.
  std::erase_if(other, [&](const Name& name) { return name.width != width || name.number == 0; });
  std::sort(other.begin(), other.end(), [](const Name& a, const Name& b) {
    return a.number != b.number ? a.number < b.number : a.name < b.name;
  });
  const std::uint64_t highest = std::max<std::uint64_t>(plain.empty() ? 0 : plain.back().number,
                                                        other.empty() ? 0 : other.back().number);

  files::WholeFile file;
  std::string tagColumns;  // of the first page read whole
  std::string tagPage;     // its name
  std::uint64_t finalPage = 0;
  std::string finalName;
  std::uint64_t previous = 0;
  // Asked anew for each page, since the answer turns to false at the first problem unless goOn is
  // set.
  const auto mayWrite = [&] { return sink != nullptr && (goOn || !problems.any()); };
  std::size_t nextPlain = 0;
  std::size_t nextOther = 0;
  std::vector<Name> held;  // the names of one page number, the page's own first
  // Merges the two sorted lists: each round takes the lowest number still waiting and all names
  // that carry it, so previous rises strictly and gaps show.
  while (nextPlain < plain.size() || nextOther < other.size()) {
    const std::uint64_t number =
        std::min<std::uint64_t>(nextPlain < plain.size() ? plain[nextPlain].number : UINT64_MAX,
                                nextOther < other.size() ? other[nextOther].number : UINT64_MAX);
    held.clear();
    if (nextPlain < plain.size() && plain[nextPlain].number == number) {
      held.push_back({pageName(number), number, width, files::EntryKind::PlainFile});
      ++nextPlain;
    }
    for (; nextOther < other.size() && other[nextOther].number == number; ++nextOther) {
      held.push_back(other[nextOther]);
    }
    // Capitals sort before small letters, so ABC001.ASC comes ahead of abc001.asc. Only the first
    // name is read; the others are just reported.
    std::sort(held.begin(), held.end(),
              [](const Name& a, const Name& b) { return a.name < b.name; });
    for (std::size_t n = 1; n < held.size(); ++n) {
      problems.add(number, held[n].name,
                   "the same page as " + files::printableName(held[0].name) +
                       " (the names differ only in case)");
    }
    const Name& page = held.front();
    const bool last = number == highest;
    // After page 4, page 7 gives one line each for 5 and 6, while page 9 gives a single line for
    // the four pages 5 to 8. One stray high number thus cannot flood the report. Beyond the final
    // page gaps mean nothing and are not looked for.
    if (finalPage == 0 && number > previous + 1) {
      const std::uint64_t first = previous + 1;
      const std::uint64_t missing = number - first;
      if (missing < 3) {
        for (std::uint64_t n = first; n < number; ++n) problems.add(n, pageName(n), "missing");
      } else {
        problems.add(first, pageName(first),
                     "missing, and so are the pages to " + pageName(number - 1) + " (" +
                         groupedNumber(missing) + " pages)");
      }
    }
    previous = number;
    // Leftover pages add nothing to the line count and are not checked for label or tag. A read
    // that fails here is passed over without setting fileError.
    if (finalPage != 0) {
      // Left from another set: named once, and with goOn its lines as it holds them.
      problems.add(
          number, page.name,
          "follows the final page " + files::printableName(finalName) + ": left from another set");
      if (sink == nullptr || !goOn || page.kind != files::EntryKind::PlainFile ||
          file.read(page.name, kLargestPageFile) != files::WholeFile::Outcome::Read) {
        continue;
      }
      const PageReading reading = readPage(file.bytes());
      if (reading.fault != PageFault::None) {
        sink->page(file.bytes(), /*damaged=*/true);
      } else {
        std::string_view lines = reading.body;
        // Two empty lines at the top mark a final page, and the four bytes are those lines with
        // their CR LF. At the full number of lines they may just as well be text, so they are
        // kept.
        if (reading.opensWithTwoEmptyLines && reading.bodyLines != (number == 1 ? 59u : 60u)) {
          lines.remove_prefix(4);
        }
        sink->page(lines, /*damaged=*/false);
      }
      continue;
    }

    if (page.kind != files::EntryKind::PlainFile) {
      problems.add(number, page.name, describeType(files::WholeFile::typeAt(page.name)));
      continue;
    }
    // The folder was listed earlier, so the file may have changed or vanished since; that is why a
    // plain file can still turn out not regular or give ENOENT.
    const files::WholeFile::Outcome outcome = file.read(page.name, kLargestPageFile);
    if (outcome == files::WholeFile::Outcome::NotRegular) {
      problems.add(number, page.name, describeType(file.mode()));
      continue;
    }
    if (outcome == files::WholeFile::Outcome::Failed) {
      report.fileError = true;
      problems.add(
          number, page.name,
          file.error() == ENOENT
              ? std::string("gone while the set was read")
              : process::failureWords(process::failureFromErrno(file.error()), file.error()));
      continue;
    }
    // Nothing of such a file goes to the sink, even with goOn.
    if (outcome == files::WholeFile::Outcome::TooLarge) {
      problems.add(
          number, page.name,
          "more than " + groupedNumber(kLargestPageFile) + " bytes, more than a page holds");
      continue;
    }

    const PageReading reading = readPage(file.bytes());
    // A damaged page is handed over as the whole file, header included, because its body cannot be
    // told apart. It adds no lines and, when it is the last page, no complaint about a missing
    // final page.
    if (reading.fault != PageFault::None) {
      problems.add(number, page.name, pageFaultText(reading));
      if (sink != nullptr && goOn) sink->page(file.bytes(), /*damaged=*/true);
      continue;
    }
    // The file name decides the page's place; a differing label is reported, but the page is still
    // checked and counted.
    if (reading.label != number) {
      problems.add(number, page.name, "header says Page " + std::to_string(reading.label));
    }
    // The first readable page sets the tag for the set, and only its tag is tested for odd
    // characters and centring. Later pages are compared with it, so a tag that is off centre
    // throughout is reported once. The columns are copied, as they must outlast the next read into
    // file.
    if (tagPage.empty()) {
      tagColumns = reading.tagColumns;
      tagPage = page.name;
      report.tag = tagIn(reading.tagColumns);
      if (!printableColumns(reading.tagColumns)) {
        problems.add(number, page.name,
                     "the header line holds a control character or a code above 126 before "
                     "column 70");
      } else if (!tagCentred(reading.tagColumns)) {
        problems.add(number, page.name,
                     "tag " + quotedTag(tagIn(reading.tagColumns)) + " starts at column " +
                         std::to_string(tagStart(reading.tagColumns)) +
                         ", not centred on column 40");
      }
    } else if (reading.tagColumns != tagColumns) {
      // Equal text in differing columns means that only the position moved, and the message then
      // names both columns.
      const std::string_view tag = tagIn(reading.tagColumns);
      problems.add(number, page.name,
                   tag == report.tag
                       ? "tag " + quotedTag(tag) + " at column " +
                             std::to_string(tagStart(reading.tagColumns)) + ", where " +
                             files::printableName(tagPage) + " has it at column " +
                             std::to_string(tagStart(tagColumns))
                       : "tag " + quotedTag(tag) + ", where " + files::printableName(tagPage) +
                             " has " + quotedTag(report.tag));
    }

    // A full page, the final page, or both, as far as its lines tell.
    const std::uint64_t fullLines = number == 1 ? 59 : 60;
    const bool full = reading.bodyLines == fullLines;
    const bool final = reading.opensWithTwoEmptyLines;
    std::string_view lines = reading.body;
    // A page can look both full and final. Page 5 with 60 lines, the first two empty, counts as
    // full with 60 lines if a higher page exists, but as the final page with 58 if it is the
    // highest.
    if (full && !(last && final)) {
      report.lines += reading.bodyLines;
      if (last) {
        problems.add(number + 1, pageName(number + 1),
                     "missing: " + files::printableName(page.name) +
                         " is a full page, and the final page follows the full pages");
      }
    } else if (final) {
      finalPage = number;
      finalName = page.name;
      report.finalPageAlsoFull = full;
      // The two opening empty lines are not lines of the text; their presence was just tested, so
      // the subtraction cannot go below zero.
      report.lines += reading.bodyLines - 2;
      report.finalPageWithoutEmptyLine = !reading.emptyLineAfterTwo;
      lines.remove_prefix(4);
    } else {
      problems.add(number, page.name,
                   linesText(reading.bodyLines) + ", neither a full page (" +
                       std::to_string(fullLines) +
                       " lines) nor a final page (which opens with two empty lines)");
      // The page is passed on but its lines are left out of report.lines, and finalPage stays
      // unset, so the pages after it are still read as part of the set.
      if (sink != nullptr && goOn) sink->page(lines, /*damaged=*/false);
      continue;
    }
    if (mayWrite()) sink->page(lines, /*damaged=*/false);
  }

  const std::uint64_t pagesOfSet = finalPage != 0 ? finalPage : highest;
  // Only a final page tells the size of the set, so without one the width is not judged. A 12-page
  // set named in two digits is reported here, as widthFor gives 3. This comes after the loop, so
  // it holds back no page.
  if (finalPage != 0 && widthFor(finalPage) != width) {
    problems.add(finalPage, finalName,
                 "named in " + std::to_string(width) + " digits; a set of " +
                     groupedNumber(finalPage) + " pages is named in " +
                     std::to_string(widthFor(finalPage)));
  }
  report.pages = pagesOfSet;
  // A lone final page holding just its two empty lines has a line count of 0, and the mark is
  // dropped for it too.
  if (report.pages > kLargestLimitedSet || report.pages == 0 ||
      (report.pages == 1 && report.lines == 0)) {
    report.finalPageWithoutEmptyLine = false;
  }
  report.problems = problems.inPageOrder();
  return report;
}

}  // namespace splintra::engine
