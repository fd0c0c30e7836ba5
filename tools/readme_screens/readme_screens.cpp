// The README's screens and page dump, made by the real program: splintra runs in an
// 80 x 25 tmux pane in a scratch folder that holds the sample REPORT.TXT and a small
// NOTE.TXT, keys are typed into it and the pane is read at each moment shown.
//
//   readme_screens check     compares them with the marked blocks of README.md;
//                            status 1 and the differences when any block differs
//   readme_screens update    rewrites the marked blocks of README.md
//
// The program is $SPLINTRA_BUILD_DIR/splintra, the README and the sample are found under
// $SPLINTRA_SOURCE_DIR. Without tmux the screens cannot be made, and that is a failure.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "readme_blocks.h"
#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"
#include "testing/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using splintra::test::readFile;
using splintra::test::readFileIfPresent;
using splintra::test::Rows;
using splintra::test::TmuxSession;
using splintra::test::writeFile;

constexpr auto kStepTimeout = 20s;

// The input of the small page shown as a dump: CR LF text, as the program reads it.
constexpr std::string_view kNoteText = "Tide 2.1 m at 06:40\r\nWind NW 4\r\n";

std::string joined(const Rows& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// The pane once it shows text and has settled; fails with what it showed instead.
Rows settled(TmuxSession& session, std::string_view text, const char* moment) {
  if (auto rows = session.settledWith(text, kStepTimeout)) return *rows;
  throw std::runtime_error(std::string("no \"") + std::string(text) + "\" on the screen (" +
                           moment + ") within 20 s; the pane shows:\n" + joined(session.capture()));
}

void gone(TmuxSession& session, std::string_view text, const char* moment) {
  if (session.waitForGone(text, kStepTimeout)) return;
  throw std::runtime_error(std::string("\"") + std::string(text) + "\" still on the screen (" +
                           moment + ") after 20 s; the pane shows:\n" + joined(session.capture()));
}

// One whole run: a job on REPORT.TXT, the same job again (the overwrite question), a job on
// NOTE.TXT, then the end. Gives the blocks of the README.
readme::Generated generate(const fs::path& program, const fs::path& sample) {
  splintra::test::ScratchDirectory scratch("readme");
  const fs::path dir = scratch.path();
  fs::copy_file(sample, dir / "REPORT.TXT");
  writeFile(dir / "NOTE.TXT", kNoteText);

  const std::string command =
      splintra::test::shellQuoted(program.string()) + " 2>err.txt; echo \"status=$?\" > status.txt";
  TmuxSession session(dir.string(), command, {.socketTag = "rs"});
  if (!session.started()) throw std::runtime_error("tmux did not start a session");

  readme::Generated blocks;
  const std::string closing = "Process another file? Yes No";

  blocks["screen:startup"] = joined(settled(session, "Splintra v.2.0", "start-up"));

  session.type("REPORT.TXT");
  session.key("Enter");
  session.type("abc");
  session.key("Enter");
  session.type("Quarterly");
  blocks["screen:form"] =
      joined(settled(session, "Header Tag (30 Chars Max): Quarterly", "form filled in"));
  session.key("Enter");
  blocks["screen:closing"] = joined(settled(session, closing, "closing question"));

  // The same prefix again: its page files exist now.
  session.key("y");
  session.type("REPORT.TXT");
  session.key("Enter");
  session.type("abc");
  session.key("Enter");
  blocks["screen:overwrite"] = joined(settled(session, "Overwrite? (y/n)", "overwrite question"));
  session.key("y");
  gone(session, "Overwrite? (y/n)", "after y to the overwrite question");
  session.type("Quarterly");
  session.key("Enter");
  settled(session, closing, "second closing question");

  session.key("y");
  gone(session, closing, "after y to the closing question");
  session.type("NOTE.TXT");
  session.key("Enter");
  session.type("note");
  session.key("Enter");
  session.type("Harbour Log");
  session.key("Enter");
  settled(session, closing, "third closing question");
  session.key("n");

  const auto end = std::chrono::steady_clock::now() + kStepTimeout;
  while (readFileIfPresent(dir / "status.txt").value_or("").find('\n') == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) {
      throw std::runtime_error("the program did not end after n; the pane shows:\n" +
                               joined(session.capture()));
    }
    std::this_thread::sleep_for(20ms);
  }
  const std::string status = readFile(dir / "status.txt");
  if (status != "status=0\n") {
    throw std::runtime_error("the program ended with " + status +
                             "standard error: " + readFile(dir / "err.txt"));
  }
  for (const char* name : {"ABC001.ASC", "ABC002.ASC", "ABC003.ASC", "NOTE001.ASC"}) {
    if (!fs::is_regular_file(dir / name)) {
      throw std::runtime_error(std::string("the run left no ") + name);
    }
  }

  const std::string dump = "od -A x -t x1z -v NOTE001.ASC";
  const splintra::test::CommandResult od = splintra::test::runCommand(
      {"sh", "-c", "cd " + splintra::test::shellQuoted(dir.string()) + " && " + dump});
  if (od.status != 0 || od.output.empty()) throw std::runtime_error("od failed");
  blocks["hexdump:small-page"] = "$ " + dump + "\n" + od.output;
  return blocks;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string(name) + " is not set (ctest sets it)");
  }
  return value;
}

int usage() {
  std::fputs("usage: readme_screens check|update\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return usage();
  const std::string mode = argv[1];
  if (mode != "check" && mode != "update") return usage();
  // A test run from inside a tmux session must not talk to that session's server.
  ::unsetenv("TMUX");
  try {
    const fs::path source = fs::absolute(environment("SPLINTRA_SOURCE_DIR"));
    const fs::path program = fs::absolute(environment("SPLINTRA_BUILD_DIR")) / "splintra";
    const fs::path readmePath = source / "README.md";
    if (!splintra::test::commandAvailable("tmux")) {
      throw std::runtime_error("tmux is not installed, so the README's screens cannot be made");
    }
    if (::access(program.c_str(), X_OK) != 0) {
      throw std::runtime_error(program.string() + " is not built");
    }
    const std::string markdown = readFile(readmePath);

    const readme::Generated blocks = generate(program, source / "samples" / "REPORT.TXT");

    if (mode == "check") {
      const std::vector<std::string> problems = readme::compareBlocks(markdown, blocks);
      for (const std::string& p : problems) {
        std::printf("%s: %s\n", readmePath.c_str(), p.c_str());
      }
      if (!problems.empty()) {
        std::puts(
            "The README's screens are not what the program shows; run "
            "scripts/update-readme-screens.");
        return 1;
      }
      std::printf("%zu blocks of %s are the program's output\n", blocks.size(), readmePath.c_str());
      return 0;
    }

    const readme::Update update = readme::updateBlocks(markdown, blocks);
    for (const std::string& p : update.problems) {
      std::printf("%s: %s\n", readmePath.c_str(), p.c_str());
    }
    if (!update.problems.empty()) return 1;
    if (update.text == markdown) {
      std::printf("%s is up to date\n", readmePath.c_str());
    } else {
      writeFile(readmePath, update.text);
      std::printf("%s: %zu blocks rewritten from the program's output\n", readmePath.c_str(),
                  blocks.size());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "readme_screens: %s\n", e.what());
    return 1;
  }
}
