#include "terminal/key_decoder.h"

#include <array>

#include "terminal/cp437.h"

namespace splintra::terminal {

namespace {

// Scan code of the key that types each ASCII code 32..126 on a US layout.
constexpr std::array<std::uint8_t, 95> kPrintableScan = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10,                          // 0-9
    39, 39, 51, 13, 52, 53, 3,                                       // :;<=>?@
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,              // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,              // N-Z
    26, 43, 27, 7,  12, 41,                                          // [\]^_`
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,              // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,              // n-z
    26, 43, 27, 41,                                                  // {|}~
};

constexpr std::uint8_t scanOf(unsigned char c) {
  return kPrintableScan[c - 32];
}

constexpr Key kEscapeKey{27, 1};
constexpr Key kBackspace{8, 14};
constexpr Key kCtrlBackspace{127, 14};
constexpr Key kUnmapped{0, 0};  // a character code page 437 does not hold

constexpr Key extended(std::uint8_t scan) {
  return Key{0, scan};
}
constexpr std::uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                       kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83, kCtrlLeft = 115,
                       kCtrlRight = 116, kCtrlEnd = 117;
constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68

bool isAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Alt with a letter or digit: charCode 0 and the key's scan code; Alt with a digit has codes
// of its own (Alt+1 .. Alt+9, Alt+0 = 120 .. 129).
Key altKey(unsigned char c) {
  if (c >= '1' && c <= '9') return extended(static_cast<std::uint8_t>(120 + (c - '1')));
  if (c == '0') return extended(129);
  return extended(scanOf(c));
}

// Control codes as typed with Ctrl: the scan code of the key held with it.
Key controlKey(unsigned char c) {
  switch (c) {
    case 0:
      return extended(3);  // Ctrl+2 / Ctrl+Space
    case 8:
      return kCtrlBackspace;
    case 9:
      return Key{9, 15};
    case 13:
      return Key{13, 28};
    default:
      return Key{c, scanOf(static_cast<unsigned char>(c + 64))};
  }
}

bool isFinal(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}
bool isParameterOrIntermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x3F;
}

// The number of a "CSI n ~" sequence, or -1 when the parameters are not one plain number.
int plainNumber(const std::string& params) {
  if (params.empty() || params.size() > 3) return -1;
  int n = 0;
  for (char c : params) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMs) {
  if (bytes.empty()) return;
  poll(nowMs);
  for (char c : bytes) step(static_cast<unsigned char>(c));
  lastByteMs_ = nowMs;
}

void KeyDecoder::poll(std::int64_t nowMs) {
  const auto due = deadline();
  if (due && nowMs >= *due) settle();
}

void KeyDecoder::finish() {
  if (state_ == State::Utf8) {
    utf8Needed_ = 0;
    toGround();
    return;
  }
  settle();
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  switch (state_) {
    case State::Ground:
    case State::Utf8:
      return std::nullopt;
    default:
      return lastByteMs_ + kEscapeTimeoutMs;
  }
}

std::optional<Key> KeyDecoder::take() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

// An escape sequence got no further byte in time.
void KeyDecoder::settle() {
  switch (state_) {
    case State::Escape:
      emit(kEscapeKey);
      break;
    case State::Csi:
      // ESC [ and nothing more: Escape, then the '[' typed after it.
      if (sequence_.empty()) {
        emit(kEscapeKey);
        emit(Key{'[', scanOf('[')});
      }
      break;
    case State::Ss3:
      // ESC O and nothing more: Alt+O.
      if (sequence_.empty()) emit(altKey('O'));
      break;
    default:
      break;  // a sequence cut short after its parameters is dropped
  }
  if (state_ != State::Utf8) toGround();
}

void KeyDecoder::step(unsigned char b) {
  switch (state_) {
    case State::Ground:
      ground(b);
      return;

    case State::Escape:
      if (b == '[') {
        state_ = State::Csi;
      } else if (b == 'O') {
        state_ = State::Ss3;
      } else if (isAlnum(b)) {
        emit(altKey(b));
        toGround();
      } else if (b == 0x1B) {
        emit(kEscapeKey);  // the first ESC was the Escape key; the second starts anew
      } else {
        emit(kEscapeKey);
        toGround();
        ground(b);
      }
      return;

    case State::Csi:
      if (sequence_.empty() && b == '[') {
        state_ = State::CsiBracket;
      } else if (b == '$' && !sequence_.empty()) {
        toGround();  // rxvt's Shift forms end in '$': not ours
      } else if (isParameterOrIntermediate(b)) {
        collect(b);
      } else if (isFinal(b)) {
        finishCsi(b);
      } else {
        toGround();  // a control or non-ASCII byte breaks the sequence off
        ground(b);
      }
      return;

    case State::CsiBracket:
      // Linux console function keys: ESC [ [ A .. E are F1 .. F5.
      if (b >= 'A' && b <= 'E') {
        emit(extended(static_cast<std::uint8_t>(kF1 + (b - 'A'))));
        toGround();
      } else if (isFinal(b) || isParameterOrIntermediate(b)) {
        toGround();
      } else {
        toGround();
        ground(b);
      }
      return;

    case State::Ss3:
      if (b >= '0' && b <= '?') {
        collect(b);
      } else if (isFinal(b)) {
        finishSs3(b);
      } else {
        toGround();
        ground(b);
      }
      return;

    case State::Discard:
      if (isParameterOrIntermediate(b)) return;
      toGround();
      if (!isFinal(b)) ground(b);
      return;

    case State::Utf8:
      continueUtf8(b);
      return;
  }
}

void KeyDecoder::collect(unsigned char b) {
  if (sequence_.size() >= kMaxSequenceLength) {
    sequence_.clear();
    state_ = State::Discard;
    return;
  }
  sequence_.push_back(static_cast<char>(b));
}

void KeyDecoder::ground(unsigned char b) {
  if (b == 0x1B) {
    state_ = State::Escape;
  } else if (b == 0x7F) {
    emit(kBackspace);
  } else if (b < 0x20) {
    emit(controlKey(b));
  } else if (b < 0x7F) {
    emit(Key{b, scanOf(b)});
  } else {
    startUtf8(b);
  }
}

void KeyDecoder::startUtf8(unsigned char lead) {
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    utf8Needed_ = 1;
    utf8Value_ = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    utf8Needed_ = 2;
    utf8Value_ = lead & 0x0F;
    if (lead == 0xE0) utf8Low_ = 0xA0;   // no overlong forms
    if (lead == 0xED) utf8High_ = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    utf8Needed_ = 3;
    utf8Value_ = lead & 0x07;
    if (lead == 0xF0) utf8Low_ = 0x90;
    if (lead == 0xF4) utf8High_ = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return;  // a stray continuation byte, an overlong lead or no lead at all: dropped
  }
  state_ = State::Utf8;
}

void KeyDecoder::continueUtf8(unsigned char b) {
  if (b < utf8Low_ || b > utf8High_) {
    // The character is broken off: drop what was gathered and take b afresh.
    utf8Needed_ = 0;
    toGround();
    ground(b);
    return;
  }
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
  utf8Value_ = (utf8Value_ << 6) | (b & 0x3F);
  if (--utf8Needed_ > 0) return;
  toGround();
  // Only codes 128..255 are taken: the symbols code page 437 shows for the control codes
  // would otherwise arrive as control keys.
  const int code = unicodeToCp437(utf8Value_);
  emit(code >= 128 ? Key{static_cast<std::uint8_t>(code), 0} : kUnmapped);
}

void KeyDecoder::finishCsi(unsigned char final) {
  const std::string params = sequence_;
  toGround();
  const bool plain = params.empty() || params == "1";
  const bool ctrl = params == "1;5";
  switch (final) {
    case 'A':
      if (plain) emit(extended(kUp));
      return;
    case 'B':
      if (plain) emit(extended(kDown));
      return;
    case 'C':
      if (plain) emit(extended(kRight));
      if (ctrl) emit(extended(kCtrlRight));
      return;
    case 'D':
      if (plain) emit(extended(kLeft));
      if (ctrl) emit(extended(kCtrlLeft));
      return;
    case 'H':
      if (plain) emit(extended(kHome));
      return;
    case 'F':
      if (plain) emit(extended(kEnd));
      if (ctrl) emit(extended(kCtrlEnd));
      return;
    case '^':  // rxvt's Ctrl forms
      if (params == "8") emit(extended(kCtrlEnd));
      return;
    case '~':
      break;
    default:
      return;  // not a key of ours: swallowed
  }
  switch (plainNumber(params)) {
    case 1:
    case 7:
      emit(extended(kHome));
      return;
    case 2:
      emit(extended(kInsert));
      return;
    case 3:
      emit(extended(kDelete));
      return;
    case 4:
    case 8:
      emit(extended(kEnd));
      return;
    case 5:
      emit(extended(kPageUp));
      return;
    case 6:
      emit(extended(kPageDown));
      return;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      emit(extended(static_cast<std::uint8_t>(kF1 + plainNumber(params) - 11)));
      return;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      emit(extended(static_cast<std::uint8_t>(kF1 + 5 + plainNumber(params) - 17)));
      return;
    default:
      return;  // F11, F12 and the rest: swallowed
  }
}

void KeyDecoder::finishSs3(unsigned char final) {
  const bool plain = sequence_.empty();
  toGround();
  if (!plain) return;
  switch (final) {
    case 'A':
      emit(extended(kUp));
      return;
    case 'B':
      emit(extended(kDown));
      return;
    case 'C':
      emit(extended(kRight));
      return;
    case 'D':
      emit(extended(kLeft));
      return;
    case 'H':
      emit(extended(kHome));
      return;
    case 'F':
      emit(extended(kEnd));
      return;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      emit(extended(static_cast<std::uint8_t>(kF1 + (final - 'P'))));
      return;
    case 'd':
      emit(extended(kCtrlLeft));
      return;  // rxvt
    case 'c':
      emit(extended(kCtrlRight));
      return;
    default:
      return;
  }
}

}  // namespace splintra::terminal
