#pragma once
// How the command line treats the page files its folder already holds under the job's
// names. Its set is the files named PREFIX + digits + ".ASC" (engine::NumberedSet), and it is
// stricter than the screen program, so that a job's pages are always 1 to N:
//   - any plain file of the set stops a job without --yes (status 3);
//   - a page name of the job held by something that is no plain file (a folder, a FIFO, a
//     dangling link) ends it (status 1) before anything is deleted or written;
//   - --yes checks that every member can be deleted before it deletes any, and says what
//     it deletes.
// A dry run makes the same checks, in the same order, and shows what the real run would do.

#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "engine/line_store.h"
#include "engine/numbered_set.h"

namespace splintra::cli {

// A name in the job's folder as the user can use it from the folder where the command
// was started: under -C DIR, DIR/NAME.
std::string shownPath(const Options& options, std::string_view name);

// A count and its noun, with thousands separators: "1 file", "3,000 files".
std::string countOf(std::uint64_t count, std::string_view one, std::string_view many);

// What a job that passed every check deletes and writes: pages 1 to `pages` (the last one
// the final page), named with numbers of `width` digits.
struct JobPlan {
  std::vector<std::string> deletions;  // sorted by name
  std::string prefix;
  engine::LineNumber lines = 0;
  int pages = 0;
  int width = 3;
  // The name of page k.
  std::string pageName(int page) const;
};

// Without --yes, a set with members stops the job: gives 3 after the message naming them
// (a dry run lists them on standard output first). Gives 0 when the job may go on.
int refuseExistingSet(const Options& options, const engine::NumberedSet& set);

// The rules that need the job's line count: gives 0 and the plan, or 1 after the message.
int planJob(const Options& options, const engine::NumberedSet& set, engine::LineNumber lines,
            JobPlan& plan);

// The dry run's listing on standard output; 0, or 1 when it cannot be written.
int printPlan(const Options& options, const JobPlan& plan);

// Deletes the plan's deletions in order, saying so unless -q: 0, or 1 naming the file
// that could not be deleted (nothing is written then).
int deleteMembers(const Options& options, const JobPlan& plan);

// The names of the plan's pages on standard output, one a line in page order: true, or
// false when they cannot be written.
bool printPageNames(const Options& options, const JobPlan& plan);

}  // namespace splintra::cli
