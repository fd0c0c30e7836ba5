/*
 * Runs a program in a child process and hands back its status and what it wrote. A launch becomes
 * an argument list, the forked child points its standard streams at files and execs, and the
 * parent waits before it reads those files. With files in place of pipes, nothing has to be served
 * while the program runs. The other helpers choose the user for a run and collect the files it
 * left.
 */
#include "testing/program_runs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::test {

pid_t startProgram(const ProgramLaunch& launch, const std::string& out, const std::string& err,
                   const std::string& inputPath) {
  // The strings in argv own the text that raw points into, so argv must not change once raw is
  // filled.
  std::vector<std::string> argv = launch.wrapper;
  argv.push_back(launch.program);
  argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> raw;
  raw.reserve(argv.size() + 1);
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The streams are opened before chdir, so relative stream paths are taken from the caller's
    // directory, but a relative program path from launch.directory.
    const int in = ::open(inputPath.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // Status 126 means the streams or the directory could not be set up, 127 that the exec failed.
    if (in < 0 || o < 0 || e < 0 || ::chdir(launch.directory.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execvp(raw[0], raw.data());
    ::_exit(127);
  }
  return pid;
}

int programStatus(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A program ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

ProgramRun runProgram(const ProgramLaunch& launch) {
  ScratchDirectory streams("run");
  // Open to a program run as another user.
  ::chmod(streams.path().c_str(), 0777);
  std::string inputPath = launch.inputFile;
  if (inputPath.empty()) {
    inputPath = streams / "in";
    writeFile(inputPath, launch.input);
    ::chmod(inputPath.c_str(), 0666);
  }
  const pid_t pid = startProgram(launch, streams / "out", streams / "err", inputPath);
  ProgramRun result;
  result.status = programStatus(pid);
  result.out = readFile(streams / "out");
  result.err = readFile(streams / "err");
  return result;
}

ProgramRun runSplintra(const std::string& directory, std::vector<std::string> arguments,
                       std::string input) {
  ProgramLaunch launch;
  launch.program = programPath();
  launch.arguments = std::move(arguments);
  launch.directory = directory;
  launch.input = std::move(input);
  return runProgram(launch);
}

std::vector<std::string> asNobody() {
  if (::geteuid() != 0) return {};
  if (!commandAvailable("setpriv")) {
    throw std::runtime_error("setpriv (util-linux) is needed to run a test as nobody");
  }
  return {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
}

std::vector<std::string> sortedEntriesOf(const std::string& directory) {
  std::vector<std::string> names = entriesOf(directory);
  std::sort(names.begin(), names.end());
  return names;
}

Pages pagesIn(const std::string& directory) {
  Pages pages;
  for (const std::string& name : sortedEntriesOf(directory)) {
    // The match is case-sensitive, so a name ending in ".asc" is left out.
    if (!name.ends_with(".ASC")) continue;
    std::string path = directory;
    path.append("/").append(name);
    pages[name] = readFile(path);
  }
  return pages;
}

}  // namespace splintra::test
