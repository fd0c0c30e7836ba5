// Differential fuzzing of the line reader: the buffered readTextLine and skipTextLine, fed
// from memory in windows of a size the input chooses (as a file read through a buffer of
// that size is), against the byte-at-a-time model of the line rules.
//
// Input layout: byte 0 and 1 choose the window (1 to 512, or 64 KiB when byte 0 is FFh),
// byte 2 how many times the rest is repeated (1 to 16 from its low four bits, so lines can
// pass the limit of 32,767 bytes) and, by its top bit, the Linux line rules (else the DOS
// rules); the rest is the text.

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

using splintra::engine::LineRules;

struct Reading {
  std::vector<std::string> lines;
  bool lineTooLong = false;
  bool binary = false;
  std::uint64_t nulOffset = 0;
};

Reading readBuffered(const std::string& text, std::size_t window, LineRules rules, bool keep) {
  Reading r;
  auto input = splintra::files::TextInput::fromMemory("FUZZ.TXT", text.data(), text.size(), window);
  // Lines are read into one string that still holds the line before, as a slot of the
  // line store may: the reader must replace it, not add to it.
  std::string line = "text of an earlier line";
  try {
    while (!splintra::engine::atTextEnd(input, rules)) {
      if (keep) {
        r.lines.emplace_back();
        splintra::engine::readTextLine(input, line, rules);
        r.lines.back() = line;
      } else {
        r.lines.emplace_back();
        splintra::engine::skipTextLine(input, rules);
      }
    }
  } catch (const splintra::files::FatalError& e) {
    r.lines.pop_back();  // the line refused (counted before it was read)
    if (e.failure() == splintra::process::Failure::BinaryInput) {
      r.binary = true;
      r.nulOffset = e.place().offset;
    } else if (e.failure() == splintra::process::Failure::LineTooLong) {
      r.lineTooLong = true;
    } else {
      ::abort();
    }
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t window =
      data[0] == 0xFF ? 64 * 1024 : 1 + static_cast<std::size_t>((data[0] | (data[1] << 8)) % 512);
  const int repeat = 1 + (data[2] & 0x0F);
  const LineRules rules = (data[2] & 0x80) != 0 ? LineRules::Linux : LineRules::Dos;
  const std::string once(reinterpret_cast<const char*>(data + 3), size - 3);
  std::string text;
  text.reserve(once.size() * static_cast<std::size_t>(repeat));
  for (int i = 0; i < repeat; ++i) text += once;

  const auto model = splintra::engine::reference::modelLines(text, 32767, rules);
  const Reading kept = readBuffered(text, window, rules, true);
  if (kept.lineTooLong != model.lineTooLong || kept.lines != model.lines) ::abort();
  if (kept.binary != model.binary || kept.nulOffset != model.nulOffset) ::abort();
  const Reading skipped = readBuffered(text, window, rules, false);
  if (skipped.lineTooLong != model.lineTooLong || skipped.lines.size() != model.lines.size())
    ::abort();
  if (skipped.binary != model.binary || skipped.nulOffset != model.nulOffset) ::abort();
  return 0;
}
