#pragma once
// Forwards to testing/tmux_session.h and testing/commands.h under the old names; goes once the
// last callers move.

#include "testing/commands.h"
#include "testing/tmux_session.h"

namespace readme {
using splintra::test::commandAvailable;
using splintra::test::CommandResult;
using splintra::test::Rows;
using splintra::test::rowsShow;
using splintra::test::runCommand;
using splintra::test::shellQuoted;
using splintra::test::TmuxSession;
}  // namespace readme
