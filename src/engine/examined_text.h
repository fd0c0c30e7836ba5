#pragma once
// What the examination of an input hands on to its splitting pass: the input itself, still
// open (so the splitting pass reads the very file that was counted, whatever has happened
// to its name since), and a digest of each page's lines and where each page ends.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/line_reader.h"
#include "engine/line_rules.h"
#include "engine/line_store.h"
#include "files/input_lease.h"
#include "files/text_file.h"

namespace splintra::engine {

// How a page's lines lie in a mapped input.
enum class PageForm : std::uint8_t {
  // Each line read by the line rules.
  Lines,
  // Exactly as the page holds them: one stretch of bytes from the end of the line before
  // them, each line's text followed by CR LF and nothing else. The page's text is that
  // stretch of the input.
  Stretch,
  // One such stretch, each line's text followed by a lone LF (which ends a line under the
  // job's rules) and nothing else: the page's text is the stretch with CR LF for each LF.
  // Its digest is that of the stretch as the input holds it.
  LfStretch,
};

struct ExaminedText {
  files::TextInput input;
  // A read lease on the mapped input, taken before the examination read it, while it is
  // held and unbroken: the input then holds what was counted, and the pages of the Stretch
  // and LfStretch forms are not digested (see digested). Given up before input is closed.
  files::InputLease lease;
  LineRules lineRules = LineRules::Dos;
  LineNumber lineCount = 0;
  // The digest (TextDigest) of each page's lines as the pages hold them, every line followed
  // by CR LF (for a page of the LfStretch form, as the input holds them): entry k for page
  // k + 1 (lines 60k to 60k + 59, page 1 from line 1), the last for the lines after the last
  // full page, always as the page holds them. Empty when the pages are not to be checked.
  std::vector<std::uint64_t> digests;
  // Per entry of digests, whether it was taken: not for a page of the Stretch or LfStretch
  // form met while the lease was unbroken (its digest is then 0). The lines after the last
  // full page are always digested.
  std::vector<bool> digested;
  // Per entry of digests, how those lines lie in the input (PageForm). Empty when there are
  // no digests or the input is not mapped.
  std::vector<PageForm> forms;
  // Per entry of forms, where the last line of those lines ended in the input, with its
  // line end (so a plain page k + 1 is the stretch from entry k - 1, or 0, to entry k).
  // Nothing is kept per line: the memory a job takes grows with its pages, not its lines.
  std::vector<std::uint64_t> pageEnds;
  // The bytes of the largest regular page, each line followed by CR LF (0 when there are no
  // digests).
  std::size_t largestPageBody = 0;
  // The bytes of all the pages' lines, each followed by CR LF (0 when there are no digests).
  std::uint64_t bodyBytes = 0;
};
}  // namespace splintra::engine
