#pragma once
// Forwards to the test-support library under the old names; goes once the last callers move.

#include <string>
#include <vector>

#include "files/scratch_directory.h"
#include "testing/screen_fixtures.h"

namespace splintra::ui::testing {
using files::testing::CurrentDirectoryGuard;
using files::testing::readFile;
using files::testing::ScratchDirectory;
using files::testing::writeFile;
using keyboard::KeyCode;
using test::crlfText;
using test::differences;
using test::endFreshProgram;
using test::ExpectedScreen;
using test::filled;
using test::FlowScript;
using test::FrameRecorder;
using test::kCleared;
using test::kHighlight;
using test::kPanel;
using test::kStatus;
using test::repeated;
using test::Snapshot;
using test::startFreshProgram;
inline std::vector<std::string> numberedLines(int count) {
  return test::inputLines(count);
}
}  // namespace splintra::ui::testing
