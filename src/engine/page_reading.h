#pragma once
// A page file read back: its header block, its body and its trailer told apart by the page
// layout (an empty line, the header line, an empty line, the body lines each ended by CR LF,
// three empty lines), and what in it breaks that layout. Only CR LF ends a line: a lone CR
// (a character of a line under Linux line rules) and a lone LF (one under DOS line rules) are
// text of their line. Whether the body is that of a
// regular page or of a final page is the set's question (set_reading.h): a page only says
// how many lines it holds and whether the first two are empty, as a final page's are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace splintra::engine {

// The most bytes a page file of the command line can hold: the header block, 62 body lines
// (a final page's two empty lines and 60 lines of text) of 32,767 bytes, the trailer; with
// room to spare for a longer header line.
inline constexpr std::size_t kLargestPageFile = 4096 + 62 * (32767 + 2) + 6;

enum class PageFault {
  None,
  Empty,          // no byte at all
  LfLineEnds,     // the header block's lines end in LF alone
  NoHeaderBlock,  // no empty line, header line and empty line, each ended by CR LF
  NoLabel,        // the header line has no "Page k" from column 70
  NoLineEnd,      // the last line has no CR LF: cut short
  NoTrailer,      // the lines do not end in three empty lines: cut short
};

struct PageReading {
  PageFault fault = PageFault::None;
  // The header line's first 69 columns, where the tag stands, and the number its label
  // gives (0 when it is past what a page number can be).
  std::string_view tagColumns;
  std::uint64_t label = 0;
  // The body lines, each still ended by its CR LF, and how many there are.
  std::string_view body;
  std::uint64_t bodyLines = 0;
  // The first two body lines are empty, as a final page's always are.
  bool opensWithTwoEmptyLines = false;
  // Some body line after the first two is empty.
  bool emptyLineAfterTwo = false;
};

PageReading readPage(std::string_view bytes);

// What is wrong with a page, in the words of a message ("cut short: ...").
std::string pageFaultText(const PageReading& reading);

// The tag a header's 69 columns hold, without the blanks around it, and whether it stands
// where a tag of some length up to 30 is centred (a tag may begin or end with blanks of its
// own).
std::string_view tagIn(std::string_view tagColumns);
bool tagCentred(std::string_view tagColumns);
// The column (from 1) of the tag's first character that is no blank; 0 for an empty tag.
int tagStart(std::string_view tagColumns);

// Appends body's lines to out, each ended by LF, or by CR LF with crlf.
void appendLines(std::string_view body, bool crlf, std::string& out);

// The lines a page holds as well as they can be told, for a page whose layout is broken:
// its lines (ended by CR LF, or by LF where the page's lines end so) without a header block
// it opens with and without the empty lines it ends with, appended as appendLines does.
void appendLinesOfDamagedPage(std::string_view bytes, bool crlf, std::string& out);

}  // namespace splintra::engine
