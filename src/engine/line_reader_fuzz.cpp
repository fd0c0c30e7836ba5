// Differential fuzzing of the line reader: the buffered readTextLine, at a buffer size the
// input chooses, against the byte-at-a-time model of the line rules.
//
// Input layout: byte 0 and 1 choose the buffer size (1 to 512, or 64 KiB when byte 0 is
// FFh), byte 2 how many times the rest is repeated (1 to 16, so lines can pass the limit
// of 32,767 characters); the rest is the text.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/line_model.h"
#include "engine/line_reader.h"
#include "files/fatal_error.h"

namespace {

const std::string& scratchFile() {
  static const std::string path = [] {
    char pattern[] = "/tmp/splintra-line-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) ::abort();
    ::close(fd);
    std::atexit([] { ::unlink(scratchFile().c_str()); });
    return std::string(pattern);
  }();
  return path;
}

void writeScratch(const std::string& bytes) {
  std::FILE* f = std::fopen(scratchFile().c_str(), "wb");
  if (f == nullptr) ::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ::abort();
  std::fclose(f);
}

struct Reading {
  std::vector<std::string> lines;
  bool lineTooLong = false;
};

Reading readBuffered(std::size_t bufferSize, bool keep) {
  Reading r;
  auto input = splintra::files::TextInput::open(scratchFile(), bufferSize);
  // Lines are read into one string that still holds the line before, as a slot of the
  // line store may: the reader must replace it, not add to it.
  std::string line = "text of an earlier line";
  try {
    while (!splintra::engine::atTextEnd(input)) {
      if (keep) {
        r.lines.emplace_back();
        splintra::engine::readTextLine(input, line);
        r.lines.back() = line;
      } else {
        splintra::engine::skipTextLine(input);
        r.lines.emplace_back();
      }
    }
  } catch (const splintra::files::FatalError& e) {
    if (e.failure() != splintra::files::Failure::LineTooLong) ::abort();
    r.lines.pop_back();  // the line that was too long
    r.lineTooLong = true;
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t bufferSize =
      data[0] == 0xFF ? 64 * 1024 : 1 + ((data[0] | (data[1] << 8)) % 512);
  const int repeat = 1 + data[2] % 16;
  const std::string once(reinterpret_cast<const char*>(data + 3), size - 3);
  std::string text;
  for (int i = 0; i < repeat; ++i) text += once;
  writeScratch(text);

  const auto model = splintra::engine::testing::modelLines(text);
  const Reading kept = readBuffered(bufferSize, true);
  if (kept.lineTooLong != model.lineTooLong || kept.lines != model.lines) ::abort();
  const Reading skipped = readBuffered(bufferSize, false);
  if (skipped.lineTooLong != model.lineTooLong || skipped.lines.size() != model.lines.size())
    ::abort();
  return 0;
}
