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
#include "engine/final_page.h"
#include "engine/job_checks.h"
#include "engine/job_summary.h"
#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "engine/output_set.h"
#include "engine/split_progress.h"
#include "files/ascii_case.h"
#include "files/dos_name.h"
#include "files/exit_deferral.h"
#include "files/fatal_error.h"
#include "files/file_services.h"
#include "files/folder_lock.h"
#include "files/unique_fd.h"
#include "files/unnamed_file.h"

namespace splintra::cli {

namespace {

constexpr std::uint64_t kFirstStreamExamination = 64 * 1024;
constexpr char kOtherProgram[] = "another splintra is working in this folder";

void say(const std::string& message) {
  std::fprintf(stderr, "splintra: %s\n", message.c_str());
  std::fflush(stderr);
}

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

// The set's files as the scan delivers them, in directory order, with read-only flags.
struct Member {
  std::string name;
  bool readOnly = false;
};

std::vector<Member> scanSet(const std::string& prefix) {
  std::vector<Member> members;
  for (std::string& name : files::matchingNames(prefix + "*.ASC")) {
    struct stat st {};
    const bool readOnly = ::stat(name.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
    members.push_back({std::move(name), readOnly});
  }
  return members;
}

std::string range(engine::LineNumber first, engine::LineNumber last) {
  if (last < first) return "no lines";
  if (first == last) return "line " + std::to_string(first);
  return "lines " + std::to_string(first) + " to " + std::to_string(last);
}

// What the job would do, on standard output: the files deleted and the page files
// written with their lines. The final page's number is the count of the set once the
// regular pages and the temporary page are in it, moved past names already taken.
void listDryRun(const Options& options, engine::LineNumber lines, std::string& out) {
  const std::string& prefix = options.prefix;
  std::vector<std::string> remaining;
  for (const Member& member : scanSet(prefix)) {
    if (options.yes) {
      out += "delete " + member.name + "\n";
      if (!member.readOnly) continue;
    }
    remaining.push_back(member.name);
  }
  auto taken = [&](const std::string& name) {
    return std::any_of(remaining.begin(), remaining.end(), [&](const std::string& r) {
      return files::equalsIgnoringAsciiCase(r, name);
    });
  };
  const engine::LineNumber regular = lines / engine::kPageLines;
  for (engine::LineNumber page = 1; page <= regular; ++page) {
    const engine::LineNumber first = page == 1 ? 1 : engine::kPageLines * (page - 1);
    const std::string name = engine::finalPageName(prefix, page);
    out += "write " + name + ": " + range(first, engine::kPageLines * page - 1) + "\n";
    if (!taken(name)) remaining.push_back(name);
  }
  const std::string temporary = engine::temporaryPageName(prefix);
  if (!taken(temporary)) remaining.push_back(temporary);
  const int count = static_cast<int>(remaining.size());
  std::string finalName;
  for (int page = std::max(count, 1); page <= engine::kHighestFinalPage; ++page) {
    finalName = engine::finalPageName(prefix, page);
    if (files::equalsIgnoringAsciiCase(finalName, temporary) || !taken(finalName)) break;
  }
  const engine::LineNumber first = regular == 0 ? 1 : engine::kPageLines * regular;
  out += "write " + finalName + ": " + range(first, lines) + "\n";
}

bool writeOut(const std::string& text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    return false;
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// The job in the locked folder. A failure of the files or of memory is raised (FatalError,
// std::bad_alloc), for runReportingFailures to tell.
int runRaisingFailures(const Options& options, Input& input, bool interactive) {
  JobProgress progress(interactive && !options.quiet);
  files::UnnamedFile copy;
  engine::SplitJob job;
  job.filePrefix = options.prefix;
  job.headerTag = options.tag;
  job.lfEndsLine = options.lf;
  if (input.stream) {
    bool tooLarge = false;
    const int status = readStream(input, options.lf, copy, tooLarge, progress);
    progress.erase();
    if (status != 0) return status;
    if (tooLarge) {
      return fail("File is too large to process: " + input.shownName + " (4,020 lines or more)",
                  kTooLarge);
    }
    job.inputPath = copy.path();
  } else {
    job.inputPath = files::descriptorPath(input.fd);
  }
  // The engine opens the input again through the process's descriptor table, so -C and
  // names of any length or shape lead it to the file that was opened above.
  struct stat viaPath {};
  struct stat opened {};
  const int fd = input.stream ? copy.descriptor() : input.fd;
  if (::stat(job.inputPath.c_str(), &viaPath) != 0 || ::fstat(fd, &opened) != 0 ||
      viaPath.st_ino != opened.st_ino || viaPath.st_dev != opened.st_dev) {
    return fail("cannot reopen the input through /proc/self/fd (is /proc mounted?)");
  }

  if (engine::inputInOutputSet(job.inputPath, job.filePrefix)) {
    return usageFailure("prefix '" + options.prefix + "': the input " + input.shownName +
                        " is one of the files " + options.prefix + "*.ASC");
  }
  const std::string firstPage = options.prefix + "001.ASC";
  if (!options.yes && engine::outputSetExists(options.prefix)) {
    return fail(engine::nameOnDisk(firstPage) + " exists; --yes deletes every " + options.prefix +
                    "*.ASC first",
                kSetExists);
  }

  {
    engine::LineStore store(engine::LineStore::kInitialSlots);
    const engine::Examination examination = engine::examineInput(job, store, progress);
    if (examination.outcome == engine::ExamineOutcome::TooLarge) {
      progress.erase();
      return fail("File is too large to process: " + input.shownName + " (4,020 lines or more)",
                  kTooLarge);
    }
    if (options.dryRun) {
      progress.erase();
      std::string out;
      listDryRun(options, examination.lineCount, out);
      if (!writeOut(out)) return fail(std::string("write error: ") + std::strerror(errno));
      return kWritten;
    }
    if (options.yes) engine::deleteOutputSet(options.prefix, progress);
    engine::PageNameRecorder recorder(progress);
    const engine::LineNumber lines =
        engine::splitInput(job, examination.lineCount, store, recorder);
    {
      // The final page is made from the temporary page file: no signal ends the program
      // before it is whole.
      const files::ExitDeferral hold = files::ExitDeferral::engaged();
      engine::completeFinalPage(job, store, lines, recorder);
    }
    progress.erase();

    std::string out;
    for (const std::string& page : recorder.pages()) out += page + "\n";
    if (!writeOut(out)) return fail(std::string("write error: ") + std::strerror(errno));
    if (!options.quiet) {
      const engine::JobRecord record{input.shownName, lines, recorder.pages()};
      std::fprintf(stderr, "%s\n", engine::summaryLine(record).c_str());
    }
    return kWritten;
  }
}

// The job in the locked folder, its raised failure told as the one line on standard error
// and the file error status.
int runReportingFailures(const Options& options, Input& input, bool interactive) {
  try {
    return runRaisingFailures(options, input, interactive);
  } catch (const files::FatalError& error) {
    // The engine knows the input by its path through /proc; the user by its own name.
    const bool isInput = error.fileName().rfind("/proc/self/fd/", 0) == 0;
    const std::string& name = isInput ? input.shownName : error.fileName();
    return fail(std::string(files::failureText(error.failure())) + ": " + name);
  } catch (const std::bad_alloc&) {
    return fail(std::string(files::failureText(files::Failure::OutOfMemory)));
  }
}

}  // namespace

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

  files::FolderLock lock;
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
  return runReportingFailures(options, input, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace splintra::cli
