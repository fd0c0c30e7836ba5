// Random bytes at random times into the key decoder. It must never crash, hold no more
// than one bounded sequence, yield no more keys than it was given bytes, yield only keys
// of its table (checked against a model of the US keyboard's rows, not against the
// decoder's own table), and decode the same whether a read brings many bytes or one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace {

using splintra::terminal::Key;
using splintra::terminal::KeyDecoder;

void check(bool ok) {
  if (!ok) std::abort();
}

// The keys of each row of a US keyboard, plain and shifted, and the scan code of the
// row's first key.
struct KeyRow {
  std::string_view plain;
  std::string_view shifted;
  int firstScan;
};
constexpr KeyRow kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
    {" ", " ", 57},
};

// Scan code of the key that types the printable ASCII character c; -1 when none does.
int rowScan(int c) {
  for (const KeyRow& row : kRows) {
    for (std::string_view keys : {row.plain, row.shifted}) {
      const std::size_t at = keys.find(static_cast<char>(c));
      if (at != std::string_view::npos) return row.firstScan + static_cast<int>(at);
    }
  }
  return -1;
}

bool isLetterScan(int s) {
  for (char c : std::string_view("abcdefghijklmnopqrstuvwxyz")) {
    if (rowScan(c) == s) return true;
  }
  return false;
}

bool isExtendedKey(int s) {
  if (s == 0) return true;                // a character code page 437 does not hold
  if (s == 3) return true;                // Ctrl+2
  if (s >= 59 && s <= 68) return true;    // F1..F10
  if (s >= 120 && s <= 129) return true;  // Alt+1..Alt+0
  for (int k : {71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 115, 116, 117}) {
    if (s == k) return true;
  }
  return isLetterScan(s);  // Alt with a letter
}

bool isTableKey(Key k) {
  const int c = k.charCode, s = k.scanCode;
  if (c == 0) return isExtendedKey(s);
  if (c >= 128) return s == 0;
  switch (c) {
    case 8:    // Backspace (byte 127)
    case 127:  // Ctrl+Backspace (byte 8)
      return s == 14;
    case 9:
      return s == 15;
    case 13:
      return s == 28;
    case 27:
      return s == 1;
    default:
      // Ctrl with a key: the code of the key's upper-case character less 64.
      return s == rowScan(c < 32 ? c + 64 : c);
  }
}

void drain(KeyDecoder& decoder, std::vector<Key>& keys) {
  while (auto key = decoder.take()) {
    check(isTableKey(*key));
    keys.push_back(*key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  KeyDecoder byteByByte;  // the same bytes at the same times, one read per byte
  std::vector<Key> keys, keysOneByOne;
  std::size_t bytesFed = 0;
  std::int64_t now = 0;
  while (size >= 2) {
    // Each chunk: a pause (ms) before it, a length, then that many bytes.
    now += data[0] % 64;
    const std::size_t n = data[1] < size - 2 ? data[1] : size - 2;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), n);
    if (n == 0) {
      decoder.poll(now);
      byteByByte.poll(now);
    } else {
      decoder.feed(bytes, now);
      for (char c : bytes) byteByByte.feed(std::string_view(&c, 1), now);
    }
    bytesFed += n;
    check(decoder.pendingBytes() <= KeyDecoder::kMaxSequenceLength + 4);
    if (const auto due = decoder.deadline())
      check(*due > now);  // nothing stays pending past its time
    drain(decoder, keys);
    drain(byteByByte, keysOneByOne);
    check(keys == keysOneByOne);
    check(keys.size() <= bytesFed);
    data += 2 + n;
    size -= 2 + n;
  }
  decoder.finish();
  byteByByte.finish();
  drain(decoder, keys);
  drain(byteByByte, keysOneByOne);
  check(keys == keysOneByOne);
  check(keys.size() <= bytesFed);
  check(!decoder.deadline());
  check(decoder.pendingBytes() == 0);
  return 0;
}
