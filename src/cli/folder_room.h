#pragma once
// Whether the folder a job writes to can hold its pages, as far as its file system tells:
// a set of many pages is refused before anything is deleted or written when the folder has
// fewer free entries (inodes) than the pages need, or fewer free bytes than they take at the
// least, counting what the job's deletions give back.

#include <cstdint>
#include <string>

#include "cli/options.h"
#include "cli/set_policy.h"

namespace splintra::cli {

// The least bytes the plan's pages take when their lines, each with its CR LF, take
// bodyBytes: every page's header block and trailer, and the final page's two empty lines.
std::uint64_t leastPageBytes(const JobPlan& plan, std::uint64_t bodyBytes);

// Gives 0 when the current folder has room for the plan's pages, or 1 after a message
// naming the folder as shownFolder.
int checkFolderRoom(const JobPlan& plan, std::uint64_t bodyBytes, const std::string& shownFolder);

}  // namespace splintra::cli
