// Random bytes at random times into the key decoder. It must never crash, hold no more
// than one bounded sequence, yield no more keys than it was given bytes, yield only keys
// of its table (checked against a model of the US keyboard's rows, not against the
// decoder's own table), and decode the same whether a read brings many bytes or one.
//
// The same bytes are then read as a script of keys typed, with terminal strings (OSC, DCS,
// APC, PM, SOS) and mouse reports (X10, SGR) of random content between them. Exactly the
// keys typed must come out, whether the stream arrives at once or byte by byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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

// Reads the fuzzer's bytes one at a time; 0 once they are used up.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  std::uint8_t next() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A script of keys and reports, and the keys it must give.
struct Script {
  std::string bytes;
  std::vector<Key> keys;
};

const std::string kEsc = "\x1b";

Script makeScript(Bytes in) {
  // Keys with their codes as the PC keyboard gives them.
  struct Typed {
    std::string_view bytes;
    Key key;
  };
  static const Typed kTyped[] = {
      {"\x1b[A", {0, 72}},   {"\x1bOB", {0, 80}},  {"\x1b[3~", {0, 83}}, {"\x1b[1;5D", {0, 115}},
      {"\x1b[21~", {0, 68}}, {"\x1b[[A", {0, 59}}, {"\r", {13, 28}},     {"\x7f", {8, 14}},
  };
  Script script;
  while (!in.empty()) {
    const std::uint8_t kind = in.next();
    const std::uint8_t value = in.next();
    switch (kind % 8) {
      case 0:
      case 1: {  // a printable character
        const auto c = static_cast<unsigned char>(32 + value % 95);
        script.bytes += static_cast<char>(c);
        script.keys.push_back(Key{c, static_cast<std::uint8_t>(rowScan(c))});
        break;
      }
      case 2: {  // a key of its own
        const Typed& t = kTyped[value % std::size(kTyped)];
        script.bytes += t.bytes;
        script.keys.push_back(t.key);
        break;
      }
      case 3: {  // Alt with a small letter
        const auto c = static_cast<unsigned char>('a' + value % 26);
        script.bytes += kEsc + static_cast<char>(c);
        script.keys.push_back(Key{0, static_cast<std::uint8_t>(rowScan(c))});
        break;
      }
      case 4:
      case 5: {  // a terminal string holding anything but its ends
        script.bytes += kEsc + "]P_^X"[value % 5];
        for (int n = in.next() % 64; n > 0; --n) {
          const std::uint8_t b = in.next();
          script.bytes += static_cast<char>(b == 0x07 || b == 0x1B ? 'a' : b);
        }
        script.bytes += value & 8 ? "\a" : kEsc + "\\";
        break;
      }
      case 6:  // X10 mouse report: three bytes of any value
        script.bytes += kEsc + "[M";
        for (int i = 0; i < 3; ++i) script.bytes += static_cast<char>(in.next());
        break;
      default: {  // SGR mouse report, sometimes too long to keep
        script.bytes += kEsc + "[<";
        for (int n = in.next() % 48; n > 0; --n) script.bytes += "0123456789;"[in.next() % 11];
        script.bytes += value & 1 ? 'M' : 'm';
        break;
      }
    }
  }
  return script;
}

void checkScript(const std::uint8_t* data, std::size_t size) {
  const Script script = makeScript(Bytes(data, size));
  KeyDecoder atOnce, byteByByte;
  atOnce.feed(script.bytes, 0);
  for (char c : script.bytes) byteByByte.feed(std::string_view(&c, 1), 0);
  atOnce.finish();
  byteByByte.finish();
  for (KeyDecoder* decoder : {&atOnce, &byteByByte}) {
    std::vector<Key> keys;
    while (auto key = decoder->take()) keys.push_back(*key);
    check(keys == script.keys);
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
  checkScript(data, size);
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
