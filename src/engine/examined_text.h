#pragma once
// What the examination of an input hands on to its splitting pass: the input itself, still
// open (so the splitting pass reads the very file that was counted, whatever has happened
// to its name since), where its lines lie, and a digest of each page's lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/line_reader.h"
#include "engine/line_rules.h"
#include "engine/line_spans.h"
#include "engine/line_store.h"
#include "files/text_file.h"

namespace splintra::engine {

struct ExaminedText {
  files::TextInput input;
  LineRules lineRules = LineRules::Dos;
  LineNumber lineCount = 0;
  // Where each line lay, for a contiguous (mapped) input; empty otherwise.
  LineSpans spans;
  // Line lengths in characters, one per line, for an input not mapped (a mapped one has
  // them in its spans).
  std::vector<std::uint32_t> lengths;
  // The digest (TextDigest) of each page's lines as the pages hold them, every line followed
  // by CR LF: entry k for page k + 1 (lines 60k to 60k + 59, page 1 from line 1), the last
  // for the lines after the last full page. Empty when the pages are not to be checked.
  std::vector<std::uint64_t> digests;
  // Per entry of digests, whether those lines lie in the input exactly as the page holds
  // them: one stretch of bytes from the end of the line before them, each line's text
  // followed by CR LF and nothing else. Such a page's text is that stretch of the input.
  // Empty when there are no digests or the input is not mapped.
  std::vector<bool> plain;
  // The bytes of the largest regular page, each line followed by CR LF (0 when there are no
  // digests).
  std::size_t largestPageBody = 0;

  // The length of line index + 1, in characters.
  std::uint32_t lineLength(std::size_t index) const {
    return spans.empty() ? lengths[index] : spans[index].length;
  }
};

}  // namespace splintra::engine
