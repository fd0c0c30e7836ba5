#include "engine/line_reader.h"

#include <algorithm>
#include <cstdint>

#include "engine/plain_scan.h"
#include "engine/steering_scan.h"
#include "files/fatal_error.h"

namespace splintra::engine {
namespace {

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

// Reads one line into a sink by the rules. The length is counted here: once the line is
// longer than kMaxLineLength the sink gets no more of it, the rest of it is read by the same
// rules, and at its end the line is refused with the length it has.
template <class Sink>
class LineRead {
 public:
  LineRead(files::TextInput& input, Sink& sink) : input_(input), sink_(sink) {}

  void dos() {
    bool afterOrdinaryLf = false;
    while (!input_.atEnd()) {
      bool kept = false;
      const std::uint8_t* stop = takeRun(kept);
      if (kept) afterOrdinaryLf = false;
      if (stop == nullptr) continue;  // refill and go on with the same line
      switch (*stop) {
        case kCtrlZ:  // the text ends here; the 1Ah stays unread
          finish(true);
          return;
        case kNul:  // a whole run of them is dropped at once
          dropNuls(stop);
          afterOrdinaryLf = false;
          break;
        case kLf:
          keep(stop, 1);
          input_.consume(1);
          afterOrdinaryLf = true;
          break;
        case kCr:
          if (afterOrdinaryLf) {
            keep(stop, 1);
            input_.consume(1);
            afterOrdinaryLf = false;
            break;
          }
          input_.consume(1);
          if (!input_.atEnd() && *input_.data() == kLf) input_.consume(1);
          finish(true);
          return;
      }
    }
    finish(false);  // the physical end closes the last line
  }

  void linux() {
    while (!input_.atEnd()) {
      bool kept = false;
      const std::uint8_t* stop = takeRun(kept);
      if (stop == nullptr) continue;
      switch (*stop) {
        case kCtrlZ:
          keep(stop, 1);
          input_.consume(1);
          break;
        case kNul:
          // A mapping that ran into a fault reads as NULs from there on: not the file's.
          if (input_.mappingFault() != files::MappingFault::None) {
            dropNuls(stop);
            break;
          }
          binary();
        case kLf:
          input_.consume(1);
          finish(true);
          return;
        case kCr:
          if (input_.available() >= 2) {
            if (stop[1] == kLf) {
              input_.consume(2);
              finish(true);
              return;
            }
            keep(stop, 1);
            input_.consume(1);
            break;
          }
          // The CR ends the bytes at hand: the next ones tell what it is. A contiguous input
          // keeps the CR where it is; another gets it from here.
          {
            static constexpr std::uint8_t kLoneCr = kCr;
            const std::uint8_t* cr = input_.contiguous() ? stop : &kLoneCr;
            input_.consume(1);
            if (!input_.atEnd() && *input_.data() == kLf) {
              input_.consume(1);
              finish(true);
              return;
            }
            keep(cr, 1);
          }
          break;
      }
    }
    finish(false);
  }

 private:
  // Keeps the bytes up to the next steering byte of the bytes at hand (kept: there were
  // some) and gives that byte, or nullptr when the bytes at hand hold none.
  const std::uint8_t* takeRun(bool& kept) {
    const std::uint8_t* begin = input_.data();
    const std::uint8_t* end = begin + input_.available();
    const std::uint8_t* stop = findSteeringByte(begin, end);
    kept = stop != begin;
    if (kept) {
      keep(begin, static_cast<std::size_t>(stop - begin));
      input_.consume(static_cast<std::size_t>(stop - begin));
    }
    return stop == end ? nullptr : stop;
  }
  void dropNuls(const std::uint8_t* nul) {
    const std::uint8_t* end = input_.data() + input_.available();
    input_.consume(static_cast<std::size_t>(skipNulRun(nul, end) - nul));
  }
  [[noreturn]] void binary() const {
    files::TextPlace place;
    place.offset = input_.consumed();
    throw files::FatalError(process::Failure::BinaryInput, input_.name(), place);
  }
  void keep(const std::uint8_t* p, std::size_t n) {
    length_ += n;
    if (length_ <= kMaxLineLength) sink_.add(p, n);
  }
  void finish(bool ended) {
    if (length_ > kMaxLineLength) {
      files::TextPlace place;
      place.length = length_;
      place.atInputEnd = !ended;
      throw files::FatalError(process::Failure::LineTooLong, input_.name(), place);
    }
    sink_.finish();
  }

  files::TextInput& input_;
  Sink& sink_;
  std::uint64_t length_ = 0;
};

template <class Sink>
void readLine(files::TextInput& input, Sink& sink, LineRules rules) {
  LineRead<Sink> read(input, sink);
  if (rules == LineRules::Linux) {
    read.linux();
  } else {
    read.dos();
  }
}

}  // namespace

bool atTextEnd(files::TextInput& input, LineRules rules) {
  return input.atEnd() || (rules == LineRules::Dos && *input.data() == kCtrlZ);
}

void readTextLine(files::TextInput& input, std::string& line, LineRules rules) {
  KeepText sink(line);
  readLine(input, sink, rules);
}

std::string_view takeTextLine(files::TextInput& input, std::string& spill, LineRules rules) {
  if (!input.contiguous()) {
    readTextLine(input, spill, rules);
    return spill;
  }
  ViewText sink(spill);
  readLine(input, sink, rules);
  return sink.text();
}

LineSpan skipTextLineNoting(files::TextInput& input, const std::uint8_t* base, LineRules rules) {
  // The usual line, its text and its line end within the bytes at hand, is taken at once:
  // CR LF under both rules, and a lone LF under the Linux rules.
  if (!input.atEnd()) {
    const std::uint8_t* begin = input.data();
    const std::uint8_t* end = begin + input.available();
    const std::uint8_t* stop = findSteeringByte(begin, end);
    const auto length = static_cast<std::size_t>(stop - begin);
    std::size_t lineEnd = 0;
    if (end - stop >= 2 && stop[0] == kCr && stop[1] == kLf) {
      lineEnd = 2;
    } else if (stop != end && stop[0] == kLf && rules == LineRules::Linux) {
      lineEnd = 1;
    }
    if (lineEnd != 0 && length <= kMaxLineLength) {
      input.consume(length + lineEnd);
      LineSpan span;
      span.end = input.consumed();
      span.start = length == 0 ? span.end : static_cast<std::uint64_t>(begin - base);
      span.length = static_cast<std::uint32_t>(length);
      return span;
    }
  }
  SpanText sink;
  readLine(input, sink, rules);
  LineSpan span;
  span.start =
      sink.start() == nullptr ? input.consumed() : static_cast<std::uint64_t>(sink.start() - base);
  span.length = static_cast<std::uint32_t>(sink.size());
  span.gapped = sink.gapped();
  span.end = input.consumed();
  return span;
}

PlainLines takePlainLines(files::TextInput& input, LineRules rules, std::size_t most,
                          std::size_t enough) {
  PlainLines run;
  if (input.atEnd()) return run;
  const std::uint8_t* const begin = input.data();
  const PlainRun found =
      findPlainLines(begin, begin + input.available(), rules == LineRules::Linux, most, enough);
  run.lines = found.lines;
  run.lf = found.lf;
  run.textBytes = found.bytes - found.lines * (found.lf ? 1 : 2);
  input.consume(found.bytes);
  return run;
}

void skipTextLine(files::TextInput& input, LineRules rules) {
  DropText sink;
  readLine(input, sink, rules);
}

}  // namespace splintra::engine
