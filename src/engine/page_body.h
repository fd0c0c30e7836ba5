#pragma once
// A page's text put together where nothing but the splitting pass can change it, and its
// digest, so that the page is checked before it is written and written from what was checked.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/text_digest.h"
#include "files/page_aligned_buffer.h"

namespace splintra::engine {

// What ends every line on a page.
inline constexpr std::string_view kPageLineEnd = "\r\n";

// A long piece is digested while it is copied, reading it once for both; short ones are
// copied as they come and digested together, a stretch of the body at a time.
class PageBody {
 public:
  explicit PageBody(std::size_t capacity) : bytes_(capacity) {}
  // Starts an empty body; one not checked (a page whose input cannot have changed) is
  // put together without its digest.
  void clear(bool checked = true) {
    bytes_.clear();
    digested_ = 0;
    digest_.reset();
    checked_ = checked;
  }
  // Appends a line and its CR LF; false when the body would outgrow its buffer.
  [[nodiscard]] bool addLine(std::string_view text) {
    if (text.size() + kPageLineEnd.size() > room()) return false;
    if (checked_ && text.size() >= TextDigest::kBlock) {
      digestCopied();
      digest_.addCopying(text.data(), text.size(), bytes_.extend(text.size()));
      digested_ = bytes_.size();
    } else if (!text.empty()) {
      std::memcpy(bytes_.extend(text.size()), text.data(), text.size());
    }
    std::memcpy(bytes_.extend(kPageLineEnd.size()), kPageLineEnd.data(), kPageLineEnd.size());
    return true;
  }
  // Appends bytes that already hold whole lines, each with its CR LF; false when the body
  // would outgrow its buffer.
  [[nodiscard]] bool addLines(std::string_view lines) {
    if (lines.size() > room()) return false;
    if (!checked_) {
      std::memcpy(bytes_.extend(lines.size()), lines.data(), lines.size());
      return true;
    }
    digestCopied();
    digest_.addCopying(lines.data(), lines.size(), bytes_.extend(lines.size()));
    digested_ = bytes_.size();
    return true;
  }
  std::uint64_t digest() {
    digestCopied();
    return digest_.value();
  }
  std::string_view text() const { return {bytes_.data(), bytes_.size()}; }

 private:
  std::size_t room() const { return bytes_.capacity() - bytes_.size(); }
  void digestCopied() {
    if (!checked_) return;
    digest_.add(bytes_.data() + digested_, bytes_.size() - digested_);
    digested_ = bytes_.size();
  }

  files::PageAlignedBuffer bytes_;
  std::size_t digested_ = 0;  // the bytes at the front of the body the digest has taken
  TextDigest digest_;
  bool checked_ = true;
};

}  // namespace splintra::engine
