#pragma once
// Forwards to the test-support library under the old names; goes once the last callers move.

#include <string>
#include <vector>

#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::engine::testing {
class ScratchDirectory : public test::EnteredScratchDirectory {
 public:
  ScratchDirectory() : test::EnteredScratchDirectory("engine") {}
};
using test::kUncounted;
using test::numberedLines;
using test::numberedRange;
using test::openDescriptorCount;
using test::pageBytes;
using test::readFile;
using test::RecordingProgress;
using test::writeFile;
inline std::vector<std::string> directoryEntries() {
  return test::entriesOf(".");
}
}  // namespace splintra::engine::testing
