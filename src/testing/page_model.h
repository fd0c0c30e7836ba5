#pragma once
// A model of the page files written from the page layout alone, independently of the page
// writer and the final page, so that the tests of every folder and the fuzz target can
// compare what a job wrote with it: the names, the header block, a regular page, the final
// page and the folder a whole job leaves behind. The page-layout counterpart of
// line_model.h. Not part of the library.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/line_model.h"

namespace splintra::engine::reference {

using Lines = std::vector<std::string>;
using Folder = std::map<std::string, std::string>;  // file name -> bytes
using LineOf = std::function<std::string(int)>;     // line n of an input, n from 1

// Lines first to last of an input, numbered from 1; none when last < first.
struct LineSpan {
  int first;
  int last;
};

// ---- names ---------------------------------------------------------------------------

inline std::string threeDigits(int n) {
  std::string digits = std::to_string(n);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return digits;
}

// Regular page p: the prefix, p in three digits, ".ASC".
inline std::string regularPageName(std::string_view prefix, int page) {
  return std::string(prefix) + threeDigits(page) + ".ASC";
}

// Where the final page is gathered before it has its number.
inline std::string temporaryPageName(std::string_view prefix) {
  return regularPageName(prefix, 68);
}

// Final page p: the prefix without its blanks, then p as a regular page has it below 100;
// from 100 up a zero and the digits, unless the name would then hold more than 8 characters
// before the dot.
inline std::string finalPageName(std::string_view prefix, int page) {
  std::string squeezed(prefix);
  squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
  if (page < 100) return regularPageName(squeezed, page);
  return squeezed + (squeezed.size() + 4 <= 8 ? "0" : "") + std::to_string(page) + ".ASC";
}

// prefix*.ASC by the DOS rules, for names a DOS name can hold (in the case the job writes).
inline bool inOutputSet(std::string_view name, std::string_view prefix) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos || dot > 8 || name.find('.', dot + 1) != std::string_view::npos)
    return false;
  return name.substr(0, prefix.size()) == prefix && name.substr(dot) == ".ASC" &&
         dot >= prefix.size();
}

// ---- the header block ------------------------------------------------------------------

// The tag is centred on column 40: its first character stands at 40 - length / 2, a half
// column going to the even one.
inline int tagColumn(std::size_t tagLength) {
  const int twice = 80 - static_cast<int>(tagLength);  // twice the exact column
  int column = twice / 2;
  if (twice % 2 != 0 && column % 2 != 0) ++column;
  return column;
}

// The tag at its column over 69 blanks, then "Page p" from column 70; when the tag already
// reaches beyond column 69 the label stands in column 70 of a line of its own.
inline std::string headerLine(std::string_view tag, int page) {
  std::string line(static_cast<std::size_t>(std::max(tagColumn(tag.size()) - 1, 0)), ' ');
  line += tag;
  if (line.size() > 69)
    line += "\r\n" + std::string(69, ' ');
  else
    line.resize(69, ' ');
  return line + "Page " + std::to_string(page);
}

// An empty line, the header line, an empty line.
inline std::string headerBlock(std::string_view line) {
  return "\r\n" + std::string(line) + "\r\n\r\n";
}

inline std::string headerBlock(std::string_view tag, int page) {
  return headerBlock(headerLine(tag, page));
}

// ---- pages -----------------------------------------------------------------------------

inline std::string withLineEnds(const Lines& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  for (const auto& line : lines) bytes.append(line).append("\r\n");
  return bytes;
}

// A page under the given header line: its header block, each body line as it is (empty ones
// too), three empty lines. (Made in one string of its final size: the pages of some tests
// run to megabytes.)
inline std::string pageBytes(std::string_view header, const Lines& body) {
  std::size_t size = header.size() + 12;
  for (const auto& line : body) size += line.size() + 2;
  std::string bytes;
  bytes.reserve(size);
  bytes.append("\r\n").append(header).append("\r\n\r\n");
  for (const auto& line : body) bytes.append(line).append("\r\n");
  return bytes.append("\r\n\r\n\r\n");
}

// A regular page: its header line over its body.
inline std::string regularPage(std::string_view tag, int page, const Lines& body) {
  return pageBytes(headerLine(tag, page), body);
}

// The final page: its header line over the lines of a file that had the temporary name
// before the job, two empty lines and the lines of the remainder that are not empty.
inline std::string finalPage(std::string_view tag, int page, const Lines& remainder,
                             const Lines& earlier = {}) {
  Lines body = earlier;
  body.insert(body.end(), {"", ""});
  std::copy_if(remainder.begin(), remainder.end(), std::back_inserter(body),
               [](const std::string& line) { return !line.empty(); });
  return pageBytes(headerLine(tag, page), body);
}

// ---- which lines go where --------------------------------------------------------------

// A regular page is written for every 60 lines read.
inline int regularPageCount(int totalLines) {
  return totalLines / 60;
}

// Page 1 holds lines 1 to 59, page k > 1 lines 60 (k - 1) to 60 k - 1.
inline LineSpan regularPageLines(int page) {
  return {page == 1 ? 1 : 60 * (page - 1), 60 * page - 1};
}

// The lines after the last regular page, which the final page takes.
inline LineSpan remainderLines(int totalLines) {
  const int regular = regularPageCount(totalLines);
  return {regular == 0 ? 1 : 60 * regular, totalLines};
}

inline Lines linesIn(LineSpan span, const LineOf& lineOf) {
  Lines lines;
  if (span.last >= span.first) lines.reserve(static_cast<std::size_t>(span.last - span.first + 1));
  for (int n = span.first; n <= span.last; ++n) lines.push_back(lineOf(n));
  return lines;
}

// ---- a whole job -----------------------------------------------------------------------

// Page `page` of a job over `totalLines` lines, line n being lineOf(n), in a folder that held
// no other file of the set: a regular page up to the last full one, the final page after it.
inline std::string jobPage(std::string_view tag, int totalLines, int page, const LineOf& lineOf) {
  if (page <= regularPageCount(totalLines))
    return regularPage(tag, page, linesIn(regularPageLines(page), lineOf));
  return finalPage(tag, page, linesIn(remainderLines(totalLines), lineOf));
}

inline std::string jobPage(std::string_view tag, const Lines& lines, int page) {
  return jobPage(tag, static_cast<int>(lines.size()), page,
                 [&](int n) { return lines[static_cast<std::size_t>(n - 1)]; });
}

// Page `page` of a command-line job over lines (without --dos): the regular pages as above,
// and a final page that keeps every line of the remainder, empty ones too.
inline std::string commandLinePage(std::string_view tag, const Lines& lines, int page) {
  const int total = static_cast<int>(lines.size());
  if (page <= regularPageCount(total)) return jobPage(tag, lines, page);
  Lines body{"", ""};
  for (const std::string& line : linesIn(
           remainderLines(total), [&](int n) { return lines[static_cast<std::size_t>(n - 1)]; })) {
    body.push_back(line);
  }
  return pageBytes(headerLine(tag, page), body);
}

struct ExpectedJob {
  Folder folder;                     // every file of the folder after the job
  std::vector<std::string> written;  // the page files the job wrote, in order
  bool numberFound = true;           // false: no free number up to 999 for the final page
};

// The folder a job over `lines` leaves when it starts in `before`. The final page's number is
// the count of the set once the temporary file exists (at least 1), or the next number whose
// name is free; the temporary file's own name is free to it.
inline ExpectedJob expectedJob(Folder before, std::string_view prefix, std::string_view tag,
                               const Lines& lines) {
  ExpectedJob job{std::move(before), {}, true};
  Folder& folder = job.folder;
  const int total = static_cast<int>(lines.size());
  const LineOf lineOf = [&](int n) { return lines[static_cast<std::size_t>(n - 1)]; };
  for (int page = 1; page <= regularPageCount(total); ++page) {
    folder[regularPageName(prefix, page)] = jobPage(tag, total, page, lineOf);
    job.written.push_back(regularPageName(prefix, page));
  }

  const std::string temporary = temporaryPageName(prefix);
  Lines earlier;
  if (folder.count(temporary) != 0) earlier = modelLines(folder[temporary]).lines;
  folder[temporary];  // the temporary file now exists
  const int counted =
      static_cast<int>(std::count_if(folder.begin(), folder.end(), [&](const auto& file) {
        return inOutputSet(file.first, prefix);
      }));
  int page = std::max(counted, 1);
  while (finalPageName(prefix, page) != temporary && folder.count(finalPageName(prefix, page)) != 0)
    ++page;
  if (page > 999) {
    job.numberFound = false;
    return job;
  }
  folder.erase(temporary);
  folder[finalPageName(prefix, page)] =
      finalPage(tag, page, linesIn(remainderLines(total), lineOf), earlier);
  job.written.push_back(finalPageName(prefix, page));
  return job;
}

}  // namespace splintra::engine::reference
