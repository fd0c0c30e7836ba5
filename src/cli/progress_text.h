#pragma once
// The text of the progress line: the pass, its counts and, where the input's size is known,
// a bar by bytes with the percentage, such as
//   Splitting  1,234 lines  20 of 68 pages  [#######.....................]   30%
//   Reading  1,234,567 bytes  2,000 lines
// The counts are padded to the widest they can be, so the bar stays where it is and keeps
// its width while the counts grow.

#include <cstdint>
#include <string>
#include <string_view>

namespace splintra::cli {

struct ProgressFigures {
  std::string_view pass;         // "Reading" (a stream arriving), "Examining" or "Splitting"
  std::uint64_t lines = 0;       // lines counted or read in this pass (line ends while reading)
  std::uint64_t pages = 0;       // page files begun; none shown while 0 or while reading
  std::uint64_t consumed = 0;    // bytes of the input consumed, or of the stream received
  std::uint64_t size = 0;        // bytes of the input; 0 where not known: no bar
  std::uint64_t totalPages = 0;  // the page files the job writes in all; 0 where not known
};

// The line for a terminal `width` columns wide: the bar is up to 40 characters wide and is
// left out where fewer than 10 fit; the text is cut at the width.
std::string progressText(const ProgressFigures& figures, int width);

}  // namespace splintra::cli
