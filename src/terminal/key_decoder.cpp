#include "terminal/key_decoder.h"

#include <array>
#include <optional>
#include <string_view>

#include "terminal/cp437.h"
#include "terminal/pc_keys.h"

namespace splintra::terminal {

namespace {

namespace scan = pc::scan;

constexpr Key extended(std::uint8_t scanCode) {
  return Key{0, scanCode};
}
constexpr Key typed(unsigned char c) {
  return Key{c, pc::printableScan(c)};
}

constexpr Key kEscapeKey{27, scan::Escape};
constexpr Key kBackspace{8, scan::Backspace};
constexpr Key kCtrlBackspace{127, scan::Backspace};
constexpr Key kUnmapped = extended(scan::None);  // a character code page 437 does not hold

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBel = 0x07;

// The final byte of a terminal string's rows: the string ends at BEL or at ESC backslash.
constexpr char kStringEnd = '\0';

// One escape sequence a terminal sends: ESC, the introducer, parameter bytes, the final byte.
struct Sequence {
  std::string_view introducer;  // the bytes after ESC that open it
  std::string_view parameters;  // exactly these; a trailing '*' takes any rest
  char final;                   // the byte that ends it, or kStringEnd for a terminal string
  std::optional<Key> key;       // nullopt: swallowed whole, nothing delivered
  int trailer = 0;              // bytes after the final byte that belong to the sequence
};

constexpr std::nullopt_t kSwallowed = std::nullopt;

// Every sequence with a meaning of its own, from xterm, tmux/screen, the Linux console and
// rxvt. The first matching row counts; a sequence no row names is swallowed whole.
constexpr Sequence kSequences[] = {
    // Cursor keys.
    {"[", "", 'A', extended(scan::Up)},
    {"[", "1", 'A', extended(scan::Up)},
    {"O", "", 'A', extended(scan::Up)},
    {"[", "", 'B', extended(scan::Down)},
    {"[", "1", 'B', extended(scan::Down)},
    {"O", "", 'B', extended(scan::Down)},
    {"[", "", 'C', extended(scan::Right)},
    {"[", "1", 'C', extended(scan::Right)},
    {"O", "", 'C', extended(scan::Right)},
    {"[", "", 'D', extended(scan::Left)},
    {"[", "1", 'D', extended(scan::Left)},
    {"O", "", 'D', extended(scan::Left)},
    {"[", "", 'H', extended(scan::Home)},
    {"[", "1", 'H', extended(scan::Home)},
    {"O", "", 'H', extended(scan::Home)},
    {"[", "1", '~', extended(scan::Home)},
    {"[", "7", '~', extended(scan::Home)},  // rxvt
    {"[", "", 'F', extended(scan::End)},
    {"[", "1", 'F', extended(scan::End)},
    {"O", "", 'F', extended(scan::End)},
    {"[", "4", '~', extended(scan::End)},
    {"[", "8", '~', extended(scan::End)},  // rxvt
    {"[", "2", '~', extended(scan::Insert)},
    {"[", "3", '~', extended(scan::Delete)},
    {"[", "5", '~', extended(scan::PageUp)},
    {"[", "6", '~', extended(scan::PageDown)},
    // Ctrl with a cursor key.
    {"[", "1;5", 'D', extended(scan::CtrlLeft)},
    {"O", "", 'd', extended(scan::CtrlLeft)},  // rxvt
    {"[", "1;5", 'C', extended(scan::CtrlRight)},
    {"O", "", 'c', extended(scan::CtrlRight)},  // rxvt
    {"[", "1;5", 'F', extended(scan::CtrlEnd)},
    {"[", "8", '^', extended(scan::CtrlEnd)},  // rxvt
    // Function keys; F11 and F12 have no PC code and are swallowed like unknown sequences.
    {"O", "", 'P', extended(pc::functionScan(1))},
    {"O", "", 'Q', extended(pc::functionScan(2))},
    {"O", "", 'R', extended(pc::functionScan(3))},
    {"O", "", 'S', extended(pc::functionScan(4))},
    {"[", "11", '~', extended(pc::functionScan(1))},
    {"[", "12", '~', extended(pc::functionScan(2))},
    {"[", "13", '~', extended(pc::functionScan(3))},
    {"[", "14", '~', extended(pc::functionScan(4))},
    {"[", "15", '~', extended(pc::functionScan(5))},
    {"[", "17", '~', extended(pc::functionScan(6))},
    {"[", "18", '~', extended(pc::functionScan(7))},
    {"[", "19", '~', extended(pc::functionScan(8))},
    {"[", "20", '~', extended(pc::functionScan(9))},
    {"[", "21", '~', extended(pc::functionScan(10))},
    {"[[", "", 'A', extended(pc::functionScan(1))},  // Linux console
    {"[[", "", 'B', extended(pc::functionScan(2))},
    {"[[", "", 'C', extended(pc::functionScan(3))},
    {"[[", "", 'D', extended(pc::functionScan(4))},
    {"[[", "", 'E', extended(pc::functionScan(5))},
    // rxvt's Shift forms end in '$' (ESC [ 2 $ is Shift+Insert): none of them is ours.
    {"[", "*", '$', kSwallowed},
    // Mouse reports: X10 (ESC [ M and three bytes of button and position) and SGR.
    {"[", "", 'M', kSwallowed, 3},
    {"[", "<*", 'M', kSwallowed},
    {"[", "<*", 'm', kSwallowed},
    // Terminal strings, whatever they hold.
    {"]", "*", kStringEnd, kSwallowed},  // OSC
    {"P", "*", kStringEnd, kSwallowed},  // DCS
    {"_", "*", kStringEnd, kSwallowed},  // APC
    {"^", "*", kStringEnd, kSwallowed},  // PM
    {"X", "*", kStringEnd, kSwallowed},  // SOS
};

bool parametersMatch(std::string_view pattern, std::string_view parameters) {
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return parameters.substr(0, pattern.size()) == pattern;
  }
  return parameters == pattern;
}

const Sequence* findSequence(std::string_view introducer, std::string_view parameters, char final) {
  for (const Sequence& s : kSequences) {
    if (s.introducer == introducer && s.final == final && parametersMatch(s.parameters, parameters))
      return &s;
  }
  return nullptr;
}

// Whether some sequence starts with these bytes after ESC.
bool opensSequence(std::string_view introducer) {
  for (const Sequence& s : kSequences) {
    if (s.introducer == introducer && s.final != kStringEnd) return true;
  }
  return false;
}

constexpr bool isFinal(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}
constexpr bool isParameterOrIntermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x3F;
}

// What the byte after ESC opens, and which bytes besides the final bytes end a sequence:
// worked out from the table when the program is built, so a byte costs one look-up.
enum class Opens : std::uint8_t { Nothing, Sequence, String };
constexpr std::array<Opens, 256> kOpenedBy = [] {
  std::array<Opens, 256> opened{};
  for (const Sequence& s : kSequences) {
    if (s.introducer.size() == 1)
      opened[static_cast<unsigned char>(s.introducer[0])] =
          s.final == kStringEnd ? Opens::String : Opens::Sequence;
  }
  return opened;
}();
constexpr std::array<bool, 256> kAlsoEnds = [] {
  std::array<bool, 256> ends{};
  for (const Sequence& s : kSequences) {
    const auto b = static_cast<unsigned char>(s.final);
    if (s.final != kStringEnd && !isFinal(b)) ends[b] = true;
  }
  return ends;
}();

bool isAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Alt with a letter or digit: charCode 0 and the key's scan code; Alt with a digit has codes
// of its own (Alt+1 .. Alt+9, Alt+0).
Key altKey(unsigned char c) {
  if (c >= '1' && c <= '9') return extended(static_cast<std::uint8_t>(scan::AltOne + (c - '1')));
  if (c == '0') return extended(scan::AltZero);
  return extended(pc::printableScan(c));
}

// Control codes as typed with Ctrl: the scan code of the key held with it.
Key controlKey(unsigned char c) {
  switch (c) {
    case 0:
      return extended(scan::CtrlTwo);  // Ctrl+2 / Ctrl+Space
    case 8:
      return kCtrlBackspace;
    case 9:
      return Key{9, scan::Tab};
    case 13:
      return Key{13, scan::Enter};
    default:
      return Key{c, pc::controlScan(c)};
  }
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
    case State::Sequence:
    case State::String:
      // ESC and one more byte that opened nothing after all: the keys typed (ESC [ is Escape
      // and '[', ESC O is Alt+O). A sequence or string cut short later is dropped.
      if (introducer_.size() == 1 && sequence_.empty() && stringLength_ == 0)
        typedAfterEscape(static_cast<unsigned char>(introducer_[0]));
      break;
    default:
      break;
  }
  if (state_ != State::Utf8) toGround();
}

void KeyDecoder::step(unsigned char b) {
  switch (state_) {
    case State::Ground:
      ground(b);
      return;
    case State::Escape:
      afterEscape(b);
      return;
    case State::Sequence:
      inSequence(b);
      return;
    case State::Discard:
      if (isParameterOrIntermediate(b)) return;
      toGround();
      if (!isFinal(b)) ground(b);
      return;
    case State::String:
    case State::StringEscape:
      inString(b);
      return;
    case State::Trailer:
      if (--trailerLeft_ == 0) toGround();
      return;
    case State::Utf8:
      continueUtf8(b);
      return;
  }
}

void KeyDecoder::afterEscape(unsigned char b) {
  if (kOpenedBy[b] == Opens::String) {
    state_ = State::String;
    introducer_.assign(1, static_cast<char>(b));
    stringLength_ = 0;
  } else if (kOpenedBy[b] == Opens::Sequence) {
    state_ = State::Sequence;
    introducer_.assign(1, static_cast<char>(b));
  } else if (b == kEsc) {
    emit(kEscapeKey);  // the first ESC was the Escape key; the second starts anew
  } else {
    toGround();
    typedAfterEscape(b);
  }
}

// ESC followed by a byte that opens nothing: Alt with a letter or digit; otherwise the Escape
// key and then the byte as typed.
void KeyDecoder::typedAfterEscape(unsigned char b) {
  if (isAlnum(b)) {
    emit(altKey(b));
  } else {
    emit(kEscapeKey);
    ground(b);
  }
}

void KeyDecoder::inSequence(unsigned char b) {
  const char longer[] = {introducer_.front(), static_cast<char>(b)};
  if (sequence_.empty() && introducer_.size() == 1 && opensSequence({longer, 2})) {
    introducer_.push_back(static_cast<char>(b));  // ESC [ [ of the Linux console
  } else if (isFinal(b) ||
             (kAlsoEnds[b] && findSequence(introducer_, sequence_, static_cast<char>(b)))) {
    finishSequence(b);
  } else if (isParameterOrIntermediate(b)) {
    collect(b);
  } else {
    toGround();  // a control or non-ASCII byte breaks the sequence off
    ground(b);
  }
}

void KeyDecoder::finishSequence(unsigned char final) {
  const Sequence* s = findSequence(introducer_, sequence_, static_cast<char>(final));
  toGround();
  if (s == nullptr) return;  // not a key of ours: swallowed
  if (s->key) emit(*s->key);
  if (s->trailer > 0) {
    state_ = State::Trailer;
    trailerLeft_ = s->trailer;
  }
}

void KeyDecoder::inString(unsigned char b) {
  if (state_ == State::StringEscape) {
    if (b == '\\') {
      toGround();  // ESC backslash ends the string
    } else {
      toGround();  // the string was broken off by a new escape sequence
      state_ = State::Escape;
      afterEscape(b);
    }
  } else if (b == kBel) {
    toGround();
  } else if (b == kEsc) {
    state_ = State::StringEscape;
  } else if (++stringLength_ > kMaxStringLength) {
    toGround();  // too long to be a terminal's: given up, the rest is keys
    ground(b);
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
  if (b == kEsc) {
    state_ = State::Escape;
  } else if (b == 0x7F) {
    emit(kBackspace);
  } else if (b < 0x20) {
    emit(controlKey(b));
  } else if (b < 0x7F) {
    emit(typed(b));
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

}  // namespace splintra::terminal
