/*
 * Takes the bytes of a page file apart into tag columns, label and body, and turns a body back
 * into plain lines. readPage checks the layout from front to back and stops at the first fault;
 * its result holds views into the caller's bytes, which must outlive it. The tag functions work on
 * the tag columns it returns, and appendLines on its body. appendLinesOfDamagedPage needs no
 * reading: it splits the raw bytes by looser rules, so it also serves where readPage reports a
 * fault.
 */
#include "engine/page_reading.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/job_checks.h"
#include "engine/page_writer.h"

namespace splintra::engine {

namespace {

// Columns count from 1 and offsets from 0, so this is both the width of the tag columns and the
// offset of the label.
constexpr std::size_t kTagColumns = kLabelColumn - 1;
constexpr std::string_view kLabel = "Page ";

// The number of a label's digits: none with a leading zero or past 18 digits.
std::uint64_t labelNumber(std::string_view digits) {
  // Eighteen digits stay below 10^18, so the sum below cannot overflow 64 bits. As no accepted
  // number is 0, 0 can stand for a refusal, which readPage turns into NoLabel.
  if (digits.empty() || digits.size() > 18 || digits.front() == '0') return 0;
  std::uint64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return number;
}

// Starts from a fresh reading, so a fault found late carries no label or tag columns already read.
PageReading faulty(PageFault fault) {
  PageReading reading;
  reading.fault = fault;
  return reading;
}

// Where the line that begins at from ends: the CR of its CR LF, or npos when no CR LF follows.
std::size_t findLineEnd(std::string_view bytes, std::size_t from) {
  for (std::size_t at = from; at < bytes.size();) {
    const void* lf = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    if (lf == nullptr) break;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
    // The CR must lie at or after from: one before it belongs to an earlier line. A lone LF is
    // stepped over as text, so "a\nb\r\n" is one line of three characters.
    if (end > from && bytes[end - 1] == '\r') return end - 1;
    at = end + 1;
  }
  return std::string_view::npos;
}

}  // namespace

PageReading readPage(std::string_view bytes) {
  if (bytes.empty()) return faulty(PageFault::Empty);
  if (bytes.front() == '\n') return faulty(PageFault::LfLineEnds);
  if (bytes.substr(0, 2) != "\r\n") return faulty(PageFault::NoHeaderBlock);

  // The header line, and the empty line after it. A header line holds no LF: one there is
  // the line end of a page whose lines end in LF.
  const std::size_t headerStart = 2;
  const std::size_t headerEnd = findLineEnd(bytes, headerStart);
  const std::size_t lf = bytes.find('\n', headerStart);
  // The LF at headerEnd + 1 is the header's own line end; an earlier one means a line ended in LF
  // alone.
  if (lf != std::string_view::npos && (headerEnd == std::string_view::npos || lf < headerEnd + 1)) {
    return faulty(PageFault::LfLineEnds);
  }
  if (headerEnd == std::string_view::npos) return faulty(PageFault::NoLineEnd);
  const std::string_view header = bytes.substr(headerStart, headerEnd - headerStart);
  const std::size_t blank = headerEnd + 2;
  // Must come before the test below, which reads bytes[blank].
  if (blank == bytes.size()) return faulty(PageFault::NoTrailer);
  if (bytes.substr(blank, 2) != "\r\n") {
    return faulty(bytes[blank] == '\n' ? PageFault::LfLineEnds : PageFault::NoHeaderBlock);
  }

  PageReading reading;
  // The size test comes first because substr throws when its offset is past the end; it also
  // leaves at least one character for the number.
  if (header.size() <= kTagColumns + kLabel.size() ||
      header.substr(kTagColumns, kLabel.size()) != kLabel) {
    return faulty(PageFault::NoLabel);
  }
  reading.tagColumns = header.substr(0, kTagColumns);
  reading.label = labelNumber(header.substr(kTagColumns + kLabel.size()));
  if (reading.label == 0) return faulty(PageFault::NoLabel);

  // The lines after the header block: the body, then the trailer's three empty lines.
  const std::size_t bodyStart = blank + 2;
  std::uint64_t lines = 0;
  // Starting at 1, not 0, keeps a line that was never read from passing for an empty one.
  std::size_t firstLengths[2] = {1, 1};
  std::size_t lastLengths[3] = {1, 1, 1};  // the latest line last
  std::uint64_t emptyFromThird = 0;
  for (std::size_t at = bodyStart; at < bytes.size();) {
    const std::size_t end = findLineEnd(bytes, at);
    if (end == std::string_view::npos) return faulty(PageFault::NoLineEnd);
    const std::size_t length = end - at;
    if (lines < 2) firstLengths[lines] = length;
    if (lines >= 2 && length == 0) ++emptyFromThird;
    lastLengths[0] = lastLengths[1];
    lastLengths[1] = lastLengths[2];
    lastLengths[2] = length;
    ++lines;
    at = end + 2;
  }
  if (lines < 3 || lastLengths[0] != 0 || lastLengths[1] != 0 || lastLengths[2] != 0) {
    return faulty(PageFault::NoTrailer);
  }
  reading.bodyLines = lines - 3;
  // The 6 bytes are the trailer's three CR LF. With no body line the body is an empty view.
  reading.body = bytes.substr(bodyStart, bytes.size() - bodyStart - 6);
  // Without the count, a page with no body would have its trailer's empty lines taken for the two
  // opening ones.
  reading.opensWithTwoEmptyLines =
      reading.bodyLines >= 2 && firstLengths[0] == 0 && firstLengths[1] == 0;
  // The trailer's lines from the third line on are among the empty ones counted.
  const std::uint64_t trailerFromThird = std::min<std::uint64_t>(3, lines >= 2 ? lines - 2 : 0);
  // For body lines "", "", "a", "", "b" there are 8 lines with the trailer: 4 empty ones from the
  // third on, 3 of them the trailer's, so one is the body's.
  reading.emptyLineAfterTwo = emptyFromThird > trailerFromThird;
  return reading;
}

std::string pageFaultText(const PageReading& reading) {
  switch (reading.fault) {
    case PageFault::None:
      return "";
    case PageFault::Empty:
      return "empty, no page";
    case PageFault::LfLineEnds:
      return "its lines end in LF, not CR LF";
    case PageFault::NoHeaderBlock:
      return "no header block (an empty line, the header line, an empty line)";
    case PageFault::NoLabel:
      return "the header line has no page label at column 70";
    case PageFault::NoLineEnd:
      return "cut short: the last line has no CR LF";
    case PageFault::NoTrailer:
      return "cut short: it does not end in three empty lines";
  }
  return "";
}

std::string_view tagIn(std::string_view tagColumns) {
  const std::size_t first = tagColumns.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = tagColumns.find_last_not_of(' ');
  return tagColumns.substr(first, last - first + 1);
}

int tagStart(std::string_view tagColumns) {
  const std::size_t first = tagColumns.find_first_not_of(' ');
  return first == std::string_view::npos ? 0 : static_cast<int>(first) + 1;
}

// Blanks belonging to the tag can't be told from padding, so each length from the visible one up
// to kTagLength is tried. Visible text longer than kTagLength never enters the loop and is
// refused.
bool tagCentred(std::string_view tagColumns) {
  const std::string_view tag = tagIn(tagColumns);
  if (tag.empty()) return true;
  const int start = tagStart(tagColumns);
  const int end = start + static_cast<int>(tag.size()) - 1;
  // Some tag the form takes, of L characters with blanks of its own around what shows,
  // stands at its column.
  for (int length = static_cast<int>(tag.size()); length <= static_cast<int>(kTagLength);
       ++length) {
    const int column = headerColumn(length);
    if (column <= start && end <= column + length - 1 &&
        column + length - 1 <= static_cast<int>(kTagColumns)) {
      return true;
    }
  }
  return false;
}

void appendLines(std::string_view body, bool crlf, std::string& out) {
  if (crlf) {
    out.append(body);
    return;
  }
  for (std::size_t at = 0; at < body.size();) {
    std::size_t end = findLineEnd(body, at);
    // A rest without CR LF becomes the last line and gets an LF; at then passes the end and the
    // loop stops.
    if (end == std::string_view::npos) end = body.size();
    out.append(body.data() + at, end - at);
    out.push_back('\n');
    at = end + 2;
  }
}

void appendLinesOfDamagedPage(std::string_view bytes, bool crlf, std::string& out) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t lf = bytes.find('\n', at);
    std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    const std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
    // A CR is dropped only before an LF; at the cut end of the bytes it stays as text.
    if (end > at && lf != std::string_view::npos && bytes[end - 1] == '\r') --end;
    lines.push_back(bytes.substr(at, end - at));
    at = next;
  }
  std::size_t first = 0;
  if (lines.size() >= 3 && lines[0].empty() && lines[2].empty() && lines[1].size() > kTagColumns &&
      lines[1].substr(kTagColumns, kLabel.size()) == kLabel) {
    first = 3;
  }
  std::size_t last = lines.size();
  // Takes at most three, so further empty lines stay with the body, and fewer when the page was
  // cut inside its trailer.
  for (int trailer = 0; trailer < 3 && last > first && lines[last - 1].empty(); ++trailer) --last;
  for (std::size_t n = first; n < last; ++n) {
    out.append(lines[n]);
    out.append(crlf ? "\r\n" : "\n");
  }
}

}  // namespace splintra::engine
