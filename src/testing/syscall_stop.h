#pragma once
// A program run under strace and stopped at a chosen moment: once its n-th call of a
// system call has been made, it is sent SIGSTOP (strace's signal injection) and waits
// there until the test sends it SIGCONT. For acting at a known point in the middle of a
// job without timing anything.

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/program_runs.h"

namespace splintra::test {

// The wrapper that runs a program under strace with these arguments of strace's.
// LeakSanitizer cannot work under ptrace: a sanitizer build's program is told not to try,
// every other check of it stays. Throws when strace is missing.
std::vector<std::string> underStrace(const std::vector<std::string>& straceArguments);

struct StoppedRun {
  pid_t tracer = -1;   // strace; its exit status is the program's
  pid_t program = -1;  // the program itself, stopped; -1 when it did not stop in time
  std::string log;     // what strace saw, which tells when the program has stopped
};

// Starts launch under strace (standard streams as startProgram gives them) and waits until
// the program has stopped after the when-th call of syscall. Throws when strace is missing.
StoppedRun startStoppedAfter(const ProgramLaunch& launch, const std::string& syscall, int when,
                             const std::string& out, const std::string& err,
                             const std::string& inputPath);

// Starts launch as startStoppedAfter does without waiting for the stop; waitForStop then
// waits for it.
StoppedRun startStoppingAfter(const ProgramLaunch& launch, const std::string& syscall, int when,
                              const std::string& out, const std::string& err,
                              const std::string& inputPath);
void waitForStop(StoppedRun& run);

// Lets the stopped program go on and waits for its end; its exit status.
int continueToEnd(const StoppedRun& run);

}  // namespace splintra::test
