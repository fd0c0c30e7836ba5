#pragma once
// Forwards to the test-support library under the old names; goes once the last callers move.
// readFile keeps its old answer here, "" for a file that is not there.

#include <string>

#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::files::testing {
class ScratchDirectory : public test::ScratchDirectory {
 public:
  ScratchDirectory() : test::ScratchDirectory("files") {}
};
using test::CurrentDirectoryGuard;
using test::entriesOf;
using test::isRegularFile;
using test::writeFile;
inline std::string readFile(const std::string& path) {
  return test::readFileIfPresent(path).value_or("");
}
}  // namespace splintra::files::testing
