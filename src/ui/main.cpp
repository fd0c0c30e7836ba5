// The program: no arguments but --help and --version; the screen flow on the terminal.

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "files/fatal_error.h"
#include "keyboard/key_source.h"
#include "screen/display.h"
#include "ui/screen_flow.h"
#include "ui/terminal_display.h"
#include "ui/terminal_keys.h"

#ifndef SPLINTRA_VERSION
#define SPLINTRA_VERSION "unknown"
#endif

namespace {

using namespace splintra;

constexpr const char* kUsage = "usage: splintra [--help | --version]\n";

void printHelp() {
  std::fputs("splintra " SPLINTRA_VERSION
             " - turns one long text file into numbered page files\n"
             "\n"
             "usage: splintra [--help | --version]\n"
             "\n"
             "Run it in the folder the page files are to go to, and type the input file's path,\n"
             "a name prefix of up to 5 characters and a header tag of up to 30 characters. Each\n"
             "page file PREFIX001.ASC, PREFIX002.ASC, ... holds up to 60 lines of the input under\n"
             "a header line with the tag and the page number.\n"
             "\n"
             "The screen, the keys, the page-file layout and the exit statuses: man splintra\n",
             stdout);
}

// Puts the terminal back and leaves the last line of the program on standard error.
int endWithFailure(std::string_view message) {
  keyboard::setKeySource(nullptr);
  ui::detachTerminal();
  std::fprintf(stderr, "splintra: %.*s\n", static_cast<int>(message.size()), message.data());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    printHelp();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("splintra " SPLINTRA_VERSION "\n", stdout);
    return 0;
  }
  if (argc > 1) {
    std::fputs(kUsage, stderr);
    return 2;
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
    return status;
  } catch (const files::FatalError& error) {
    return endWithFailure(error.what());
  } catch (const std::bad_alloc&) {
    // Nothing is allocated on this way out.
    return endWithFailure(files::failureText(files::Failure::OutOfMemory));
  }
}
