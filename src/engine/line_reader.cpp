#include "engine/line_reader.h"

#include <cstdint>

#include "engine/steering_scan.h"
#include "files/fatal_error.h"

namespace splintra::engine {
namespace {

[[noreturn]] void lineTooLong(const files::TextInput& input) {
  files::raiseFatal(files::Failure::LineTooLong, input.name());
}

// Keeps the characters of the line.
class KeepText {
 public:
  explicit KeepText(std::string& line) : line_(line) { line_.clear(); }
  std::size_t size() const { return line_.size(); }
  void add(const std::uint8_t* p, std::size_t n) {
    // A large piece (most of a long line, or its part after a refill) gets exactly the room
    // it needs; small pieces let the string grow as usual.
    if (n >= 1024 && n > line_.capacity() - line_.size()) line_.reserve(line_.size() + n);
    line_.append(reinterpret_cast<const char*>(p), n);
  }
  void finish() {
    // A line read in pieces (across buffer refills) may have doubled its buffer; give the
    // slack of a long line back so the store holds no more than its text.
    if (line_.capacity() - line_.size() > line_.size() / 32 + 64) line_.shrink_to_fit();
  }

 private:
  std::string& line_;
};

// Gives the line as the bytes of the input itself while they lie one after the other (an
// input in memory, and no NUL dropped inside the line); from the first gap on the text is
// copied into spill.
class ViewText {
 public:
  explicit ViewText(std::string& spill) : spill_(spill) { spill_.clear(); }
  std::size_t size() const { return copying_ ? spill_.size() : size_; }
  void add(const std::uint8_t* p, std::size_t n) {
    if (!copying_) {
      if (size_ == 0) start_ = p;
      if (start_ + size_ == p) {
        size_ += n;
        return;
      }
      copying_ = true;
      spill_.append(reinterpret_cast<const char*>(start_), size_);
    }
    spill_.append(reinterpret_cast<const char*>(p), n);
  }
  void finish() {}
  std::string_view text() const {
    if (copying_) return spill_;
    return {reinterpret_cast<const char*>(start_), size_};
  }

 private:
  std::string& spill_;
  const std::uint8_t* start_ = nullptr;
  std::size_t size_ = 0;
  bool copying_ = false;
};

// Keeps none of the text but notes where it lies and whether it is one stretch of bytes.
class SpanText {
 public:
  std::size_t size() const { return count_; }
  void add(const std::uint8_t* p, std::size_t n) {
    if (count_ == 0) {
      start_ = p;
    } else if (start_ + count_ != p) {
      gapped_ = true;
    }
    count_ += n;
  }
  void finish() {}
  const std::uint8_t* start() const { return start_; }
  bool gapped() const { return gapped_; }

 private:
  const std::uint8_t* start_ = nullptr;
  std::size_t count_ = 0;
  bool gapped_ = false;
};

// Counts the characters of the line and keeps none.
class DropText {
 public:
  std::size_t size() const { return count_; }
  void add(const std::uint8_t*, std::size_t n) { count_ += n; }
  void finish() {}

 private:
  std::size_t count_ = 0;
};

template <class Sink>
void add(files::TextInput& input, Sink& sink, const std::uint8_t* p, std::size_t n) {
  if (n > kMaxLineLength - sink.size()) lineTooLong(input);
  sink.add(p, n);
}

template <class Sink>
void readLine(files::TextInput& input, Sink& sink, bool lfEndsLine) {
  bool afterOrdinaryLf = false;
  while (!input.atEnd()) {
    const std::uint8_t* begin = input.data();
    const std::uint8_t* end = begin + input.available();
    const std::uint8_t* stop = findSteeringByte(begin, end);
    if (stop != begin) {
      const auto run = static_cast<std::size_t>(stop - begin);
      add(input, sink, begin, run);
      input.consume(run);
      afterOrdinaryLf = false;
    }
    if (stop == end) continue;  // refill and go on with the same line
    switch (*stop) {
      case kCtrlZ:  // the text ends here; the 1Ah stays unread
        sink.finish();
        return;
      case kNul:  // a whole run of them is dropped at once
        input.consume(static_cast<std::size_t>(skipNulRun(stop, end) - stop));
        afterOrdinaryLf = false;
        break;
      case kLf:
        if (lfEndsLine) {
          input.consume(1);
          sink.finish();
          return;
        }
        add(input, sink, stop, 1);
        input.consume(1);
        afterOrdinaryLf = true;
        break;
      case kCr:
        if (afterOrdinaryLf) {
          add(input, sink, stop, 1);
          input.consume(1);
          afterOrdinaryLf = false;
          break;
        }
        input.consume(1);
        if (!input.atEnd() && *input.data() == kLf) input.consume(1);
        sink.finish();
        return;
    }
  }
  sink.finish();  // the physical end closes the last line
}

}  // namespace

bool atTextEnd(files::TextInput& input) {
  return input.atEnd() || *input.data() == kCtrlZ;
}

void readTextLine(files::TextInput& input, std::string& line, bool lfEndsLine) {
  KeepText sink(line);
  readLine(input, sink, lfEndsLine);
}

std::string_view takeTextLine(files::TextInput& input, std::string& spill, bool lfEndsLine) {
  if (!input.contiguous()) {
    readTextLine(input, spill, lfEndsLine);
    return spill;
  }
  ViewText sink(spill);
  readLine(input, sink, lfEndsLine);
  return sink.text();
}

LineSpan skipTextLineNoting(files::TextInput& input, const std::uint8_t* base, bool lfEndsLine) {
  // The usual line, its text and CR LF within the bytes at hand, ends the same under both
  // rules and is taken at once.
  if (!input.atEnd()) {
    const std::uint8_t* begin = input.data();
    const std::uint8_t* end = begin + input.available();
    const std::uint8_t* stop = findSteeringByte(begin, end);
    // So is, where a lone LF ends a line, the text and an LF (no CR before it: the text
    // holds none, and a CR's LF goes with the line before).
    const bool crLf = end - stop >= 2 && stop[0] == kCr && stop[1] == kLf;
    const bool lf = lfEndsLine && stop != end && stop[0] == kLf;
    if ((crLf || lf) && static_cast<std::size_t>(stop - begin) <= kMaxLineLength) {
      const auto length = static_cast<std::size_t>(stop - begin);
      input.consume(length + (crLf ? 2 : 1));
      LineSpan span;
      span.end = input.consumed();
      span.start = length == 0 ? span.end : static_cast<std::uint64_t>(begin - base);
      span.length = static_cast<std::uint32_t>(length);
      return span;
    }
  }
  SpanText sink;
  readLine(input, sink, lfEndsLine);
  LineSpan span;
  span.start =
      sink.start() == nullptr ? input.consumed() : static_cast<std::uint64_t>(sink.start() - base);
  span.length = static_cast<std::uint32_t>(sink.size());
  span.gapped = sink.gapped();
  span.end = input.consumed();
  return span;
}

void skipTextLine(files::TextInput& input, bool lfEndsLine) {
  DropText sink;
  readLine(input, sink, lfEndsLine);
}

}  // namespace splintra::engine
