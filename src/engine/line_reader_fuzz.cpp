// Differential fuzzing of the line reader: the buffered readTextLine and skipTextLine, fed
// from memory in windows of a size the input chooses (as a file read through a buffer of
// that size is), against the byte-at-a-time model of the line rules.
//
// Input layout: byte 0 and 1 choose the window (1 to 512, or 64 KiB when byte 0 is FFh),
// byte 2 how many times the rest is repeated (1 to 16 from its low four bits, so lines can
// pass the limit of 32,767 characters) and, by its top bit, whether a lone LF ends a line;
// the rest is the text.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/line_reader.h"
#include "files/fatal_error.h"
#include "files/text_file.h"
#include "testing/line_model.h"

namespace {

struct Reading {
  std::vector<std::string> lines;
  bool lineTooLong = false;
};

Reading readBuffered(const std::string& text, std::size_t window, bool lfEndsLine, bool keep) {
  Reading r;
  auto input = splintra::files::TextInput::fromMemory("FUZZ.TXT", text.data(), text.size(), window);
  // Lines are read into one string that still holds the line before, as a slot of the
  // line store may: the reader must replace it, not add to it.
  std::string line = "text of an earlier line";
  try {
    while (!splintra::engine::atTextEnd(input)) {
      if (keep) {
        r.lines.emplace_back();
        splintra::engine::readTextLine(input, line, lfEndsLine);
        r.lines.back() = line;
      } else {
        r.lines.emplace_back();
        splintra::engine::skipTextLine(input, lfEndsLine);
      }
    }
  } catch (const splintra::files::FatalError& e) {
    if (e.failure() != splintra::files::Failure::LineTooLong) ::abort();
    r.lines.pop_back();  // the line that was too long (counted before it was read)
    r.lineTooLong = true;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t window =
      data[0] == 0xFF ? 64 * 1024 : 1 + static_cast<std::size_t>((data[0] | (data[1] << 8)) % 512);
  const int repeat = 1 + (data[2] & 0x0F);
  const bool lfEndsLine = (data[2] & 0x80) != 0;
  const std::string once(reinterpret_cast<const char*>(data + 3), size - 3);
  std::string text;
  text.reserve(once.size() * static_cast<std::size_t>(repeat));
  for (int i = 0; i < repeat; ++i) text += once;

  const auto model = splintra::engine::reference::modelLines(text, 32767, lfEndsLine);
  const Reading kept = readBuffered(text, window, lfEndsLine, true);
  if (kept.lineTooLong != model.lineTooLong || kept.lines != model.lines) ::abort();
  const Reading skipped = readBuffered(text, window, lfEndsLine, false);
  if (skipped.lineTooLong != model.lineTooLong || skipped.lines.size() != model.lines.size())
    ::abort();
  return 0;
}
