#pragma once
// Cutting a text file into lines, by either set of line rules (LineRules).
//
// Under the DOS rules the text runs from the first byte of the file to its physical end or
// to the first 1Ah (Ctrl-Z), whichever comes first; that byte and everything after it are
// never read. A CR ends the line and is not part of it; an LF directly after that CR
// belongs to the line end. Any other LF is an ordinary character, and so is a CR directly
// after such an ordinary LF (or a run of them). NUL bytes are dropped but count as bytes
// read: a line of NULs only is an empty line. "Directly after" means the very next byte of
// the file, so a NUL standing between a CR and an LF (or an ordinary LF and a CR) separates
// them.
//
// Under the Linux rules the text runs to the physical end of the file. An LF ends the line,
// and a CR directly before it belongs to the line end; every other byte but NUL (a lone CR,
// 1Ah) is a character of the line. A NUL byte raises FatalError BinaryInput, its offset in
// place(), where the mapping of the file has not run into a fault (whose bytes read as
// NULs: they are dropped, and the fault is the caller's to tell).
//
// Under both, bytes read after the last line end form a last line; a text ending right after
// a line end has no further line. A line holds at most 32,767 bytes: a longer one is read to
// its end, and then raises FatalError LineTooLong naming the file, its length in place().
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/line_rules.h"
#include "files/text_file.h"

namespace splintra::engine {

inline constexpr std::size_t kMaxLineLength = 32767;

// True when no byte of the text remains: the physical end, or under the DOS rules a 1Ah next.
bool atTextEnd(files::TextInput& input, LineRules rules = LineRules::Dos);

// Reads the next line into line, replacing what it held. Call only while !atTextEnd(input).
void readTextLine(files::TextInput& input, std::string& line, LineRules rules = LineRules::Dos);

// Reads the next line as readTextLine does and gives its text without copying it where it
// can: for a contiguous input (a mapped file) and a line without NULs the text is the
// input's own bytes, valid until the input is closed; otherwise spill receives the text and
// the result shows spill. Call only while !atTextEnd(input).
std::string_view takeTextLine(files::TextInput& input, std::string& spill,
                              LineRules rules = LineRules::Dos);

// Reads past the next line by the same rules without keeping any of its text.
void skipTextLine(files::TextInput& input, LineRules rules = LineRules::Dos);

// Where a line lay in a contiguous input: its text is the `length` bytes from offset `start`
// unless `gapped` (NULs dropped inside it); the line with its line end took the input up to
// offset `end`.
struct LineSpan {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t length = 0;
  bool gapped = false;
};

// skipTextLine that also tells where the line lay. For a contiguous input only.
LineSpan skipTextLineNoting(files::TextInput& input, const std::uint8_t* base,
                            LineRules rules = LineRules::Dos);

// A run of plain lines taken at once: each a text without a steering byte (NUL, LF, CR,
// 1Ah) of at most kMaxLineLength characters, all ending alike, in CR LF or (under the
// Linux rules) in a lone LF.
struct PlainLines {
  std::size_t lines = 0;      // none when the next line is not such a line
  std::size_t textBytes = 0;  // the lines' text, without their line ends
  bool lf = false;            // they end in a lone LF
};

// Takes up to `most` plain lines of a contiguous input from the bytes at hand, found in
// whole blocks of 64 bytes with no step per line (findPlainLines), and stops before the
// first line that is not one (or that ends near the end of the bytes at hand): that line,
// and whatever follows, is for skipTextLineNoting. The lines taken are the ones
// skipTextLineNoting would take, each as its own plain span.
// It stops, too, once it has looked at about `enough` bytes.
PlainLines takePlainLines(files::TextInput& input, LineRules rules, std::size_t most,
                          std::size_t enough);

}  // namespace splintra::engine
