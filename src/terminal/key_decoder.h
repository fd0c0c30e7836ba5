#pragma once
// The key decoder: turns the bytes a terminal sends for key presses into PC keys (a
// character code and a scan code). It is a pure function of the bytes and the times they
// arrived at; the caller supplies the clock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace splintra::terminal {

// One key press as the PC keyboard reports it: the character (0 for an extended key) and
// the scan code.
struct Key {
  std::uint8_t charCode = 0;
  std::uint8_t scanCode = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

class KeyDecoder {
 public:
  // A lone ESC, or an escape sequence cut short, waits this long for its next byte.
  static constexpr std::int64_t kEscapeTimeoutMs = 25;
  // Longest escape sequence kept; a longer one is dropped up to its final byte.
  static constexpr std::size_t kMaxSequenceLength = 32;
  // Most bytes a terminal string (OSC, DCS, APC, PM, SOS) may hold and still be swallowed
  // whole. The string is not kept: past this many bytes it is given up, and what follows
  // is taken as keys again.
  static constexpr std::size_t kMaxStringLength = 1024;

  // Takes bytes that were read at nowMs (a monotonic time in milliseconds, never going
  // back). Keys that are complete are queued for take().
  void feed(std::string_view bytes, std::int64_t nowMs);

  // Lets time pass without input: a sequence that has waited kEscapeTimeoutMs since its
  // last byte is settled (a lone ESC becomes the Escape key).
  void poll(std::int64_t nowMs);

  // The input has ended: whatever is pending is settled as if its time had run out.
  void finish();

  // When poll() would next settle something; nullopt when nothing waits for time.
  std::optional<std::int64_t> deadline() const;

  // The next decoded key, in the order the keys were typed.
  std::optional<Key> take();
  bool hasKey() const { return !keys_.empty(); }

  // Bytes held for an unfinished sequence or character (bounded by kMaxSequenceLength).
  std::size_t pendingBytes() const { return sequence_.size() + (utf8Needed_ > 0 ? 4 : 0); }

 private:
  enum class State {
    Ground,
    Escape,        // ESC, waiting for what it opens
    Sequence,      // an introducer (CSI, SS3, ...) and parameters, waiting for the final byte
    Discard,       // a sequence too long to keep, dropped up to its final byte
    String,        // a terminal string, swallowed up to BEL or ESC backslash
    StringEscape,  // an ESC inside a string
    Trailer,       // bytes that belong to the sequence just ended (a mouse report's)
    Utf8,
  };

  void step(unsigned char byte);
  void ground(unsigned char byte);
  void afterEscape(unsigned char byte);
  void typedAfterEscape(unsigned char byte);
  void inSequence(unsigned char byte);
  void inString(unsigned char byte);
  void startUtf8(unsigned char lead);
  void continueUtf8(unsigned char byte);
  void collect(unsigned char byte);
  void finishSequence(unsigned char final);
  void settle();
  void emit(Key key) { keys_.push_back(key); }
  void toGround() {
    state_ = State::Ground;
    introducer_.clear();
    sequence_.clear();
    stringLength_ = 0;
    trailerLeft_ = 0;
  }

  State state_ = State::Ground;
  std::string introducer_;  // the bytes after ESC that opened the sequence or string
  std::string sequence_;    // parameter and intermediate bytes of the sequence
  std::size_t stringLength_ = 0;
  int trailerLeft_ = 0;
  std::int64_t lastByteMs_ = 0;
  char32_t utf8Value_ = 0;
  int utf8Needed_ = 0;
  unsigned char utf8Low_ = 0x80;  // allowed range of the next continuation byte
  unsigned char utf8High_ = 0xBF;
  std::deque<Key> keys_;
};

}  // namespace splintra::terminal
