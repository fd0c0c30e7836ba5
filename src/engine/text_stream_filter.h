#pragma once
// What of a text arriving on a stream is worth keeping for its two passes.
//
// Under the DOS rules: the bytes up to the Ctrl-Z that ends the text (nothing after it is
// read), without the NULs the line rules drop. A run of NULs is kept as one NUL only where
// it changes the lines: between two line-end bytes (a NUL between a CR and an LF separates
// them), and at the end of the text after a line end (a last line of NULs alone is an empty
// line). So the copy holds at most about as many bytes as the text has others than NUL.
//
// Under the Linux rules: every byte up to the first NUL, which refuses the stream as binary
// (binary() tells, and where); nothing after it is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/line_rules.h"
#include "files/unnamed_file.h"

namespace splintra::engine {

class TextStreamFilter final : public files::CopyFilter {
 public:
  explicit TextStreamFilter(LineRules rules = LineRules::Dos) : rules_(rules) {}
  std::string_view pass(std::string_view raw) override;
  bool ended() const override { return ended_; }
  std::string_view finish() override;
  // Under the Linux rules: the stream held a NUL, at offset nulOffset() of the stream.
  bool binary() const { return binary_; }
  std::uint64_t nulOffset() const { return nulOffset_; }

 private:
  // The NUL that stands for a run of them before `next` (the next byte kept, or the end).
  void settleNuls(bool atEnd, char next);
  std::string kept_;
  int previous_ = -1;  // the last byte kept, -1 before any
  bool nulsPending_ = false;
  bool ended_ = false;
  LineRules rules_;
  bool binary_ = false;
  std::uint64_t passed_ = 0;  // bytes of the stream passed in so far
  std::uint64_t nulOffset_ = 0;
};

}  // namespace splintra::engine
