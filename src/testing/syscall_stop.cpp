#include "testing/syscall_stop.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "testing/commands.h"
#include "testing/file_helpers.h"

namespace splintra::test {

namespace {

// The first child of pid, or -1.
pid_t childOf(pid_t pid) {
  const std::string path =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  std::istringstream children(readFileIfPresent(path).value_or(""));
  pid_t child = -1;
  children >> child;
  return children ? child : -1;
}

}  // namespace

std::vector<std::string> underStrace(const std::vector<std::string>& straceArguments) {
  if (!commandAvailable("strace")) {
    throw std::runtime_error("strace is needed to stop a program or make a call fail");
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> wrapper = {"env",
                                      std::string("ASAN_OPTIONS=") +
                                          (asan != nullptr ? std::string(asan) + ":" : "") +
                                          "detect_leaks=0",
                                      "strace"};
  wrapper.insert(wrapper.end(), straceArguments.begin(), straceArguments.end());
  return wrapper;
}

StoppedRun startStoppingAfter(const ProgramLaunch& launch, const std::string& syscall, int when,
                              const std::string& out, const std::string& err,
                              const std::string& inputPath) {
  StoppedRun run;
  run.log = out + ".strace";
  ProgramLaunch traced = launch;
  traced.wrapper =
      underStrace({"-f", "-qq", "-o", run.log, "-e", "trace=" + syscall, "-e",
                   "inject=" + syscall + ":signal=SIGSTOP:when=" + std::to_string(when)});
  traced.wrapper.insert(traced.wrapper.end(), launch.wrapper.begin(), launch.wrapper.end());
  ::unlink(run.log.c_str());  // nothing of an earlier run is taken for this one's
  run.tracer = startProgram(traced, out, err, inputPath);
  return run;
}

void waitForStop(StoppedRun& run) {
  // strace tells of the stop once the program is in it (a traced program is seen stopped
  // for a moment at every system call as well, so its state alone does not tell).
  const bool seen = waitUntil([&] {
    return readFileIfPresent(run.log).value_or("").find("--- stopped by SIGSTOP ---") !=
           std::string::npos;
  });
  run.program = seen ? childOf(run.tracer) : -1;
}

StoppedRun startStoppedAfter(const ProgramLaunch& launch, const std::string& syscall, int when,
                             const std::string& out, const std::string& err,
                             const std::string& inputPath) {
  StoppedRun run = startStoppingAfter(launch, syscall, when, out, err, inputPath);
  waitForStop(run);
  return run;
}

int continueToEnd(const StoppedRun& run) {
  if (run.program > 0) {
    // A SIGCONT that comes while strace is still taking the stop in is lost: it is sent
    // again until strace has seen one.
    for (int tries = 0; tries < 500; ++tries) {
      ::kill(run.program, SIGCONT);
      if (waitUntil(
              [&] {
                return readFileIfPresent(run.log).value_or("").find("--- SIGCONT") !=
                       std::string::npos;
              },
              20ms)) {
        break;
      }
    }
  }
  return programStatus(run.tracer);
}

}  // namespace splintra::test
