/*
 * Filters a stream piece by piece, so that the bytes kept do not depend on where the pieces are
 * cut: previous_ and nulsPending_ carry over from one call to the next. Under the Linux rules pass
 * gives a view into the caller's bytes; under the DOS rules it views kept_, which the next pass or
 * finish overwrites.
 */
#include "engine/text_stream_filter.h"

#include <cstring>

#include "engine/steering_scan.h"

namespace splintra::engine {
namespace {

bool isLineEndByte(int b) {
  return b == kCr || b == kLf;
}

}  // namespace

void TextStreamFilter::settleNuls(bool atEnd, char next) {
  if (!nulsPending_) return;
  nulsPending_ = false;
  // At the end, -1 counts as a line start, so a text of NULs alone keeps one; before another byte
  // it does not.
  const bool matters =
      atEnd ? previous_ < 0 || isLineEndByte(previous_)
            : isLineEndByte(previous_) && isLineEndByte(static_cast<unsigned char>(next));
  if (matters) {
    kept_.push_back('\0');
    previous_ = 0;
  }
}

std::string_view TextStreamFilter::pass(std::string_view raw) {
  kept_.clear();
  if (ended_) return {};
  if (rules_ == LineRules::Linux) {
    // Kept as it comes, up to a NUL.
    const void* nul = std::memchr(raw.data(), 0, raw.size());
    passed_ += raw.size();
    if (nul == nullptr) return raw;
    const auto before = static_cast<std::size_t>(static_cast<const char*>(nul) - raw.data());
    binary_ = true;
    ended_ = true;
    // passed_ already counts this piece: 7 bytes before, then 7 with the NUL at 2, give 14 - 7 + 2
    // = 9.
    nulOffset_ = passed_ - raw.size() + before;
    return raw.substr(0, before);
  }
  const char* p = raw.data();
  const char* end = p + raw.size();
  // The text ends at its first Ctrl-Z.
  if (const void* stop = std::memchr(p, kCtrlZ, raw.size()); stop != nullptr) {
    end = static_cast<const char*>(stop);
    ended_ = true;
  }
  while (p < end) {
    const auto* nul =
        static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
    const char* runEnd = nul != nullptr ? nul : end;
    if (runEnd > p) {
      settleNuls(false, *p);
      kept_.append(p, runEnd);
      previous_ = static_cast<unsigned char>(runEnd[-1]);
    }
    p = runEnd;
    while (p < end && *p == '\0') {
      nulsPending_ = true;
      ++p;
    }
  }
  // The Ctrl-Z settles the NULs here, so a later finish adds nothing.
  if (ended_) settleNuls(true, 0);
  return kept_;
}

std::string_view TextStreamFilter::finish() {
  kept_.clear();
  if (!ended_) settleNuls(true, 0);
  ended_ = true;
  return kept_;
}

}  // namespace splintra::engine
