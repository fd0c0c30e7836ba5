#pragma once
// Finding a run of plain lines in whole blocks of 64 bytes: the line ends of a block are
// found and counted together (popcount), with no step per line, and a block that holds no
// byte at or below 1Ah costs one test. A plain line has no steering byte (NUL, LF, CR, 1Ah)
// in its text, at most kMaxLineLength characters, and ends in CR LF or, where a lone LF ends
// a line, in a lone LF; the lines of one run all end alike.

#include <cstddef>
#include <cstdint>

#include "engine/steering_scan.h"

namespace splintra::engine {

struct PlainRun {
  std::size_t lines = 0;
  std::size_t bytes = 0;  // the lines with their line ends
  bool lf = false;        // they end in a lone LF
};

// The plain lines from begin, at most `most` of them, found in the whole blocks of 64 bytes
// from begin that lie before end. The run stops before the first line that is not plain or
// whose line end is not in those blocks, and once it holds `enough` bytes or more (at the
// end of a block: the lines that end in a block are taken when those before the block
// hold fewer). lfEnds: a lone LF ends a line.
PlainRun findPlainLines(const std::uint8_t* begin, const std::uint8_t* end, bool lfEnds,
                        std::size_t most, std::size_t enough);

// The same by a variant of its own (Avx512 takes the Avx2 one), or nullptr where the build or
// the processor lacks it; findPlainLines uses the widest this processor runs.
using PlainLineScanner = PlainRun (*)(const std::uint8_t*, const std::uint8_t*, bool, std::size_t,
                                      std::size_t);
PlainLineScanner plainLineScanner(ScanVariant variant);

}  // namespace splintra::engine
