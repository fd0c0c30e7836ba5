#pragma once
// One job from the command line, with no screen: the same checks, engine passes and page
// writer as the screen program. Page file names go to standard output in page order, a
// progress line and a summary to standard error.

#include "cli/options.h"

namespace splintra::cli {

// Exit statuses of a job.
inline constexpr int kWritten = 0;
inline constexpr int kFileError = 1;
inline constexpr int kUsageError = 2;
inline constexpr int kSetExists = 3;
inline constexpr int kTooLarge = 4;

// Runs the job; gives the exit status. Messages go to standard error, each one line
// beginning "splintra: ".
int runJob(const Options& options);

// Prints a usage error naming what is wrong, and the pointer to --help; gives 2.
int usageFailure(const std::string& message);

}  // namespace splintra::cli
