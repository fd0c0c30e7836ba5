#include "cli/command_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/job_progress.h"
#include "cli/set_policy.h"
#include "engine/final_page.h"
#include "engine/job_checks.h"
#include "engine/job_summary.h"
#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "engine/page_set.h"
#include "engine/split_progress.h"
#include "files/ascii_case.h"
#include "files/dos_name.h"
#include "files/fatal_error.h"
#include "files/file_services.h"
#include "files/folder_lock.h"
#include "files/unique_fd.h"
#include "files/unnamed_file.h"

namespace splintra::cli {

namespace {

constexpr std::uint64_t kFirstStreamExamination = 64 * 1024;
constexpr char kOtherProgram[] = "another splintra is working in this folder";

int fail(const std::string& message, int status = kFileError) {
  say(message);
  return status;
}

// The failure an errno means, as the screen program names it.
std::string failureOf(int error) {
  if (error == ENOENT) return "File not found";
  if (error == ENOTDIR) return "Path not found";
  return std::string(files::failureText(files::failureFromErrno(error)));
}

// The input of the job, opened where the command was started.
struct Input {
  int fd = -1;            // opened or standard input; never closed by hand
  files::UniqueFd owned;  // the descriptor opened here (standard input stays open)
  bool stream = false;    // a pipe, a terminal or a device: read once into an unnamed file
  std::string shownName;  // as on disk, or as typed
  void own(int descriptor) {
    owned.reset(descriptor);
    fd = descriptor;
  }
};

// Without an exact match, FILE is taken only when a single name of its folder matches it
// without regard to case; gives 0, or 1 after naming them all.
int refuseAmbiguousName(const std::string& file, const files::ResolvedName& resolved) {
  const std::vector<std::string> names =
      files::namesIgnoringCase(resolved.directory, resolved.requestedLeaf);
  if (names.size() < 2) return 0;
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
  return fail(file + ": more than one file matches without regard to case: " + listed);
}

// Opens FILE: the name as the host gives it first, else found without regard to letter
// case as the form finds it (any length). Gives 0 or an exit status after a message.
int openInput(const std::string& file, Input& input) {
  if (file == "-") {
    input.fd = STDIN_FILENO;
    input.stream = true;
    input.shownName = "standard input";
  } else {
    input.shownName = file;
    std::string opened = file;
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    int error = errno;
    if (fd < 0 && (error == ENOENT || error == ENOTDIR)) {
      const files::ResolvedName resolved = files::resolveDosName(file);
      if (resolved.directoryError == 0 && resolved.leafFound) {
        if (const int status = refuseAmbiguousName(file, resolved); status != 0) return status;
        const std::string found = resolved.path();
        opened = found;
        fd = ::open(found.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        error = errno;
        // As the folder holds it; a bare name stays bare.
        input.shownName = found;
        while (input.shownName.rfind("./", 0) == 0) input.shownName.erase(0, 2);
        if (file.rfind("./", 0) == 0) input.shownName = "./" + input.shownName;
      } else if (resolved.directoryError != 0) {
        error = ENOTDIR;
      }
    }
    if (fd < 0) return fail(failureOf(error) + ": " + input.shownName);
    input.own(fd);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
      // A named pipe (or a shell's <(...)) is opened again the ordinary way, which waits
      // for its writer, so that its first read does not find it empty.
      input.own(-1);
      input.own(::open(opened.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
      if (input.fd < 0) return fail(failureOf(errno) + ": " + input.shownName);
    }
  }
  struct stat st {};
  if (::fstat(input.fd, &st) != 0) return fail(failureOf(errno) + ": " + input.shownName);
  if (S_ISDIR(st.st_mode)) return fail("Not a file but a folder: " + input.shownName);
  if (!S_ISREG(st.st_mode)) {
    input.stream = true;
    // Reading a pipe or device blocks as usual.
    const int flags = ::fcntl(input.fd, F_GETFL);
    if (flags >= 0) ::fcntl(input.fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return 0;
}

// Goes to the folder the page files are written to and makes sure they can be.
int enterFolder(const std::string& directory) {
  const std::string shown = directory.empty() ? "." : directory;
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
    const int error = errno;
    if (error == ENOENT) return fail("Path not found: " + shown);
    if (error == ENOTDIR) return fail("Not a folder: " + shown);
    return fail(failureOf(error) + ": " + shown);
  }
  if (::access(".", W_OK | X_OK) != 0) return fail(failureOf(errno) + ": " + shown);
  return 0;
}

int tooLarge(const Input& input) {
  return fail("File is too large to process: " + input.shownName + " (4,020 lines or more)",
              kTooLarge);
}

// The page names on standard output, in page order, and the summary on standard error.
int reportPages(const Options& options, const Input& input, engine::LineNumber lines,
                const std::vector<std::string>& pages) {
  std::vector<std::string> shown;
  std::string out;
  for (const std::string& page : pages) {
    shown.push_back(shownPath(options, page));
    out += shown.back() + "\n";
  }
  if (const int status = printOut(out); status != kWritten) return status;
  if (!options.quiet) {
    const engine::JobRecord record{input.shownName, lines, shown};
    std::fprintf(stderr, "%s\n", engine::summaryLine(record).c_str());
  }
  return kWritten;
}

// Possible line ends in a piece of text: no more lines can end than there are of these.
std::uint64_t lineEndBytes(std::string_view piece, bool lf) {
  std::uint64_t count = 0;
  for (const char c : piece) {
    if (c == '\r' || (lf && c == '\n')) ++count;
  }
  return count;
}

// Reads a stream into an unnamed file in the current folder. The input rules apply while
// it arrives: once enough line ends have come to make 4,020 lines possible, or 64 KiB
// (enough for a line that is too long), what has arrived is examined, again each time the
// text has doubled; the reading stops at the first examination that reaches line 4,020 or
// finds a line too long. What has arrived only grows, so neither verdict can change.
int readStream(Input& input, bool lf, files::UnnamedFile& copy, bool& tooLarge,
               JobProgress& progress) {
  tooLarge = false;
  if (!copy.create(".")) return fail(failureOf(errno) + ": " + input.shownName);
  engine::SplitJob probe;
  probe.inputPath = copy.path();
  probe.lfEndsLine = lf;
  engine::LineStore store(1);
  engine::SilentProgress silent;  // the examinations of a text still arriving on a pipe
  std::uint64_t ends = 0;
  std::uint64_t bytes = 0;
  std::uint64_t examinedAt = 0;
  bool readFailed = false;
  const int error = copy.copyFrom(
      input.fd,
      [&](std::string_view piece) {
        bytes += piece.size();
        progress.received(bytes);
        ends += lineEndBytes(piece, lf);
        if (ends + 1 < static_cast<std::uint64_t>(engine::kRefusedLine) &&
            bytes < kFirstStreamExamination) {
          return true;
        }
        if (examinedAt != 0 && bytes < 2 * examinedAt) return true;
        examinedAt = bytes;
        tooLarge =
            engine::examineInput(probe, store, silent).outcome == engine::ExamineOutcome::TooLarge;
        return !tooLarge;
      },
      readFailed);
  if (error != 0) {
    return fail(failureOf(error) + ": " + input.shownName);
  }
  return 0;
}

// The job in the locked folder: the set listed once, every check made, then the deletions
// and the pages (or, in a dry run, what they would be). A failure of the files or of
// memory is raised, for runReportingFailures to tell.
int runRaisingFailures(const Options& options, Input& input, files::UnnamedFile& copy,
                       JobProgress& progress) {
  engine::SplitJob job;
  job.filePrefix = options.prefix;
  job.headerTag = options.tag;
  job.lfEndsLine = options.lf;
  job.inputPath = input.stream ? copy.path() : files::descriptorPath(input.fd);
  // The engine opens the input again through the process's descriptor table, so -C and
  // names of any length or shape lead it to the file that was opened above.
  struct stat viaPath {};
  struct stat opened {};
  const int fd = input.stream ? copy.descriptor() : input.fd;
  if (::stat(job.inputPath.c_str(), &viaPath) != 0 || ::fstat(fd, &opened) != 0 ||
      viaPath.st_ino != opened.st_ino || viaPath.st_dev != opened.st_dev) {
    return fail("cannot reopen the input through /proc/self/fd (is /proc mounted?)");
  }

  const engine::PageSet set = engine::PageSet::list(job.filePrefix);
  if (engine::inputInOutputSet(job.inputPath, set)) {
    return usageFailure("prefix '" + options.prefix + "': the input " + input.shownName +
                        " is one of the files " + engine::setPattern(options.prefix));
  }
  if (const int status = refuseExistingSet(options, set); status != kWritten) return status;

  engine::LineStore store(engine::LineStore::kInitialSlots);
  const engine::Examination examination = engine::examineInput(job, store, progress);
  progress.erase();
  if (examination.outcome == engine::ExamineOutcome::TooLarge) return tooLarge(input);
  JobPlan plan;
  if (const int status = planJob(options, set, examination.lineCount, plan); status != kWritten) {
    return status;
  }
  if (options.dryRun) return printPlan(options, plan);
  if (const int status = deleteMembers(options, plan); status != kWritten) return status;

  const engine::LineNumber lines = engine::splitInput(job, examination.lineCount, store, progress);
  // The final page is made from the temporary page file: no signal ends the program
  // before it is whole.
  progress.holdSignals();
  engine::completeFinalPage(job, store, lines, progress);
  progress.pageFileClosed();
  progress.erase();
  return reportPages(options, input, lines, progress.pages());
}

// Runs a step of the job, its raised failure (FatalError, std::bad_alloc) told as the one
// line on standard error and the file error status.
template <typename Step>
int runReportingFailures(const Options& options, const Input& input, Step step) {
  try {
    return step();
  } catch (const files::FatalError& error) {
    // The engine knows the input by its path through /proc; the user by its own name.
    const bool isInput = error.fileName().rfind("/proc/self/fd/", 0) == 0;
    const std::string name = isInput ? input.shownName : shownPath(options, error.fileName());
    return fail(std::string(files::failureText(error.failure())) + ": " + name);
  } catch (const std::bad_alloc&) {
    return fail(std::string(files::failureText(files::Failure::OutOfMemory)));
  }
}

// Takes the folder's lock, waiting for it unless --no-wait; 0 when the job may go on.
int lockFolder(const Options& options, files::FolderLock& lock) {
  files::FolderLock::Result locked;
  if (options.noWait) {
    locked = lock.tryLock(".");
  } else {
    locked = lock.lock(".", [] { say(std::string("waiting: ") + kOtherProgram); });
  }
  if (locked == files::FolderLock::Result::Busy) return fail(kOtherProgram);
  // A folder that may not be read cannot be locked, nor its set listed: the job then ends
  // at the listing, before anything is deleted or written.
  if (locked == files::FolderLock::Result::Failed && lock.error() != EACCES) {
    return fail("cannot lock the folder: " + std::string(std::strerror(lock.error())));
  }
  return 0;
}
}  // namespace

void say(const std::string& message) {
  std::fprintf(stderr, "splintra: %s\n", message.c_str());
  std::fflush(stderr);
}

int printOut(const std::string& text) {
  const bool written =
      text.empty() || std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (written && std::fflush(stdout) == 0 && !std::ferror(stdout)) return kWritten;
  return fail(std::string("write error: ") + std::strerror(errno));
}

int usageFailure(const std::string& message) {
  say(message);
  std::fputs("Try 'splintra --help' for more information.\n", stderr);
  return kUsageError;
}

int runJob(const Options& options) {
  // A reader of standard output that has gone is a write error, not a silent end; a page
  // past the file-size limit is "Disk full" naming it, as in the screen program.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  installSignalHandling();

  Input input;
  if (const int status = openInput(options.file, input); status != 0) return status;
  if (const int status = enterFolder(options.directory); status != 0) return status;

  JobProgress progress(::isatty(STDERR_FILENO) == 1 && !options.quiet);
  files::UnnamedFile copy;
  // Standard input is read in full before the folder is locked: a slow pipe holds no
  // folder. The lock still covers every deletion and page.
  if (input.stream) {
    const int status = runReportingFailures(options, input, [&] {
      bool refused = false;
      const int read = readStream(input, options.lf, copy, refused, progress);
      progress.erase();
      if (read != 0) return read;
      return refused ? tooLarge(input) : 0;
    });
    if (status != 0) return status;
  }
  files::FolderLock lock;
  if (const int status = lockFolder(options, lock); status != 0) return status;
  return runReportingFailures(options, input,
                              [&] { return runRaisingFailures(options, input, copy, progress); });
}

}  // namespace splintra::cli
