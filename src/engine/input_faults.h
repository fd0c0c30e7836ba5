#pragma once
// How the passes over a mapped input end a job when its text has changed or cannot be read,
// and how they pass the reader's progress on to the screens.

#include <cstdint>

#include "engine/split_progress.h"
#include "files/text_file.h"

namespace splintra::engine {

// Ends the job when reading the mapped input has run into a fault: a read error as the
// device's, a cut as a change of the input.
void checkFaults(const files::TextInput& input);

// Text that differs from what was counted: a fault of the input shows as itself.
[[noreturn]] void inputChanged(const files::TextInput& input);

// Passes the reader's progress on to the screens. The reader reports only while it fetches
// input, inside a line's reading, so never while a page file is open.
class AdvanceReports final : public files::ReadListener {
 public:
  explicit AdvanceReports(SplitProgress& progress) : progress_(progress) {}
  void inputAdvanced(std::uint64_t consumed, std::uint64_t size) override {
    progress_.inputAdvanced(consumed, size);
  }

 private:
  SplitProgress& progress_;
};

}  // namespace splintra::engine
