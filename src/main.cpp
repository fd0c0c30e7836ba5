// The program: the screen flow on the terminal when started without arguments, one job of
// the command line otherwise. This is the one place that knows both.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "adapters/terminal_display.h"
#include "adapters/terminal_keys.h"
#include "cli/command_line.h"
#include "cli/options.h"
#include "files/fatal_error.h"
#include "files/folder_lock.h"
#include "keyboard/key_source.h"
#include "screen/display.h"
#include "ui/screen_flow.h"

#ifndef SPLINTRA_VERSION
#define SPLINTRA_VERSION "unknown"
#endif

namespace {

using namespace splintra;

// Writes a text to standard output and makes sure it got there (a full disk, a closed
// pipe); gives the exit status.
int printOrFail(const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (!written || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "splintra: write error: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// Puts the terminal back and leaves the last line of the program on standard error.
int endWithFailure(std::string_view message) {
  keyboard::setKeySource(nullptr);
  ui::detachTerminal();
  std::fprintf(stderr, "splintra: %.*s\n", static_cast<int>(message.size()), message.data());
  return 1;
}

int runScreenProgram() {
  // One program works in a folder at a time; a second one ends before it draws anything.
  files::FolderLock lock;
  switch (lock.tryLock(".")) {
    case files::FolderLock::Result::Locked:
      break;
    case files::FolderLock::Result::Busy:
      std::fputs("splintra: another splintra is working in this folder\n", stderr);
      return 1;
    case files::FolderLock::Result::Failed:
      // A folder that may not be read cannot be locked; nor can its set of page files be
      // listed, which ends the job with its own message before anything is deleted or
      // written. Anything else that keeps the lock from being taken ends the program here.
      if (lock.error() == EACCES) break;
      std::fprintf(stderr, "splintra: cannot lock the folder: %s\n", std::strerror(lock.error()));
      return 1;
  }

  // The session is started and the display attached; when standard input or output is no
  // terminal, the one-line message is already on standard error.
  if (!ui::attachTerminal()) return 1;
  ui::TerminalKeys keys;
  keyboard::setKeySource(&keys);
  try {
    ui::ScreenFlow flow;
    const int status = flow.run();
    screen::display().present(screen::FrameMoment::Exit);

    keyboard::setKeySource(nullptr);
    ui::detachTerminal();
    // A record of the jobs done, now that the screen is gone.
    std::string summary;
    for (const std::string& line : flow.summaries()) summary += line + "\n";
    if (!summary.empty() && printOrFail(summary) != 0) return 1;
    return status;
  } catch (const files::FatalError& error) {
    return endWithFailure(error.what());
  } catch (const std::bad_alloc&) {
    // Nothing is allocated on this way out.
    return endWithFailure(files::failureText(files::Failure::OutOfMemory));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const cli::Parsed parsed = cli::parseArguments(argc, argv);
  switch (parsed.request) {
    case cli::Request::ScreenProgram:
      return runScreenProgram();
    case cli::Request::Help:
      return printOrFail(cli::helpText());
    case cli::Request::Version:
      return printOrFail(cli::versionText(SPLINTRA_VERSION));
    case cli::Request::UsageError:
      return cli::usageFailure(parsed.message);
    case cli::Request::Job:
      return cli::runJob(parsed.options);
  }
  return 2;
}
