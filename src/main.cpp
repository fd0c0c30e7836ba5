// The program: the screen flow on the terminal when started without arguments, one job of
// the command line otherwise. This is the one place that knows both.

#include <unistd.h>

#include <cstdlib>
#include <exception>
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
#include "process/standard_streams.h"
#include "screen/display.h"
#include "ui/screen_flow.h"

#ifndef SPLINTRA_VERSION
#define SPLINTRA_VERSION "unknown"
#endif

#ifdef SPLINTRA_RUNTIME_LINKED_IN
// The C++ runtime's default terminate handler, in place of the one linked in with it
// (-static-libstdc++), which names the exception through the demangler: that brings the
// demangler's tables into the pages every start relocates, and five more C library
// functions into those it binds, for a way out the program never takes (it catches every
// failure it raises). Should an exception escape all the same, one line says so on standard
// error and the process ends as abort() ends it.
namespace __gnu_cxx {
void __verbose_terminate_handler() {  // NOLINT(bugprone-reserved-identifier)
  static constexpr std::string_view kLine = "splintra: ended by a failure nothing caught\n";
  (void)!::write(STDERR_FILENO, kLine.data(), kLine.size());
  std::abort();
}
}  // namespace __gnu_cxx
#endif

namespace {

using namespace splintra;

// Puts the terminal back and leaves the last line of the program on standard error.
int endWithFailure(std::string_view message) {
  keyboard::setKeySource(nullptr);
  adapters::detachTerminal();
  process::printMessage(message);
  return 1;
}

int runScreenProgram() {
  // One program works in a folder at a time; a second one ends before it draws anything.
  files::FolderLock lock;
  if (const std::string refusal = files::lockWorkFolder(lock, /*wait=*/false, {});
      !refusal.empty()) {
    process::printMessage(refusal);
    return 1;
  }

  // The session is started and the display attached; when standard input or output is no
  // terminal, the one-line message is already on standard error.
  if (!adapters::attachTerminal()) return 1;
  adapters::TerminalKeys keys;
  keyboard::setKeySource(&keys);
  try {
    ui::ScreenFlow flow;
    const int status = flow.run();
    screen::display().present(screen::FrameMoment::Exit);

    keyboard::setKeySource(nullptr);
    adapters::detachTerminal();
    // A record of the jobs done, now that the screen is gone.
    std::string summary;
    for (const std::string& line : flow.summaries()) summary += line + "\n";
    if (!summary.empty() && !process::printOutput(summary)) return 1;
    return status;
  } catch (const files::FatalError& error) {
    return endWithFailure(error.what());
  } catch (const std::bad_alloc&) {
    // Nothing is allocated on this way out.
    return endWithFailure(process::failureText(process::Failure::OutOfMemory));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no file of the program's may take a standard stream's place.
  process::holdStandardDescriptors();
  const cli::Parsed parsed = cli::parseArguments(argc, argv);
  switch (parsed.request) {
    case cli::Request::ScreenProgram:
      return runScreenProgram();
    case cli::Request::Help:
      return process::printOutput(cli::helpText()) ? 0 : 1;
    case cli::Request::Version:
      return process::printOutput(cli::versionText(SPLINTRA_VERSION)) ? 0 : 1;
    case cli::Request::UsageError:
      return cli::usageFailure(parsed.message);
    case cli::Request::Job:
      return cli::runJob(parsed.options);
  }
  return 2;
}
