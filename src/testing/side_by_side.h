#pragma once
// Independent runs of a table case side by side: each task on a thread of its own, for the
// cases whose runs (each in its own folder) would otherwise wait on one another's program.

#include <functional>
#include <vector>

namespace splintra::test {

// Runs every task on a thread of its own and returns once all have ended. An exception that
// a task lets out is thrown again here, after every task has ended. GoogleTest's EXPECT and
// SCOPED_TRACE work in a task; an ASSERT ends only the task it is in.
void runSideBySide(const std::vector<std::function<void()>>& tasks);

}  // namespace splintra::test
