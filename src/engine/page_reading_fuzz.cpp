// Fuzzes the reading of a page file: any bytes are read without a fault, a page read whole
// is exactly its header block, its body and its trailer, and its lines come back as the body
// holds them. A damaged page's lines are taken without a fault too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/page_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace splintra::engine;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const PageReading reading = readPage(bytes);
  std::string out;
  if (reading.fault == PageFault::None) {
    // An empty line, the header line (its 69 columns, "Page ", the number), an empty line.
    const std::string header = "\r\n" + std::string(reading.tagColumns) + "Page " +
                               std::to_string(reading.label) + "\r\n\r\n";
    if (bytes.substr(0, header.size()) != header) std::abort();
    if (bytes.substr(header.size()) != std::string(reading.body) + "\r\n\r\n\r\n") std::abort();
    appendLines(reading.body, /*crlf=*/true, out);
    if (out != reading.body) std::abort();
    out.clear();
    appendLines(reading.body, /*crlf=*/false, out);
    std::size_t lines = 0;
    for (const char c : out) lines += c == '\n' ? 1 : 0;
    std::size_t lfInBody = 0;
    for (const char c : reading.body) lfInBody += c == '\n' ? 1 : 0;
    // Each CR LF became an LF, and an LF inside a line stays: as many LFs, one byte fewer a line.
    if (lines != lfInBody || out.size() != reading.body.size() - reading.bodyLines) std::abort();
  } else if (pageFaultText(reading).empty()) {
    std::abort();
  }
  out.clear();
  appendLinesOfDamagedPage(bytes, size % 2 == 0, out);
  return 0;
}
