#pragma once
// Forwards to the test-support library under the old names; goes once the last callers move.

#include <string>

#include "testing/commands.h"
#include "testing/creation_watch.h"
#include "testing/tmux_session.h"
#include "ui/flow_test_support.h"

namespace splintra::ui::testing {
using namespace std::chrono_literals;
using test::CreationWatch;
using test::programPath;
using test::shell;
using test::shellQuoted;
using test::waitUntil;
class Tmux : public test::TmuxSession {
 public:
  Tmux(const std::string& directory, const std::string& command,
       const std::string& socketPrefix = "ui")
      : TmuxSession(directory, command, {.socketTag = socketPrefix}) {}
  test::Rows screen() { return capture(); }
};
}  // namespace splintra::ui::testing
