// Random bytes at random times into the key decoder. It must never crash, hold no more
// than one bounded sequence, and yield only keys of its table.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/key_decoder.h"

namespace {

using splintra::terminal::Key;
using splintra::terminal::KeyDecoder;

void check(bool ok) {
  if (!ok) std::abort();
}

bool isTableKey(Key k) {
  const int c = k.charCode, s = k.scanCode;
  if (c == 0) {
    return s == 0 || s == 3 || (s >= 16 && s <= 25) || (s >= 30 && s <= 38) ||
           (s >= 44 && s <= 50) || (s >= 59 && s <= 68) || s == 71 || s == 72 || s == 73 ||
           s == 75 || s == 77 || (s >= 79 && s <= 83) || (s >= 115 && s <= 117) ||
           (s >= 120 && s <= 129);
  }
  if (c >= 128) return s == 0;
  switch (c) {
    case 8:
    case 127:
      return s == 14;
    case 9:
      return s == 15;
    case 13:
      return s == 28;
    case 27:
      return s == 1;
    default:
      return s >= 2 && s <= 57;
  }
}

void drain(KeyDecoder& decoder) {
  while (auto key = decoder.take()) check(isTableKey(*key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  std::int64_t now = 0;
  while (size >= 2) {
    // Each chunk: a pause (ms) before it, a length, then that many bytes.
    now += data[0] % 64;
    const std::size_t n = data[1] < size - 2 ? data[1] : size - 2;
    if (n == 0) {
      decoder.poll(now);
    } else {
      decoder.feed(std::string_view(reinterpret_cast<const char*>(data + 2), n), now);
    }
    check(decoder.pendingBytes() <= KeyDecoder::kMaxSequenceLength + 4);
    if (const auto due = decoder.deadline())
      check(*due > now);  // nothing stays pending past its time
    drain(decoder);
    data += 2 + n;
    size -= 2 + n;
  }
  decoder.finish();
  drain(decoder);
  check(!decoder.deadline());
  return 0;
}
