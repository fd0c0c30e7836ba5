#include "cli/command_line.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/job_progress.h"
#include "engine/final_page.h"
#include "engine/grouped_number.h"
#include "engine/job_checks.h"
#include "engine/job_summary.h"
#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "engine/output_set.h"
#include "engine/split_progress.h"
#include "engine/text_stream_filter.h"
#include "files/ascii_case.h"
#include "files/dos_name.h"
#include "files/exit_deferral.h"
#include "files/fatal_error.h"
#include "files/file_services.h"
#include "files/folder_lock.h"
#include "files/host_file.h"
#include "files/printable_name.h"
#include "files/unique_fd.h"
#include "files/unnamed_file.h"
#include "terminal/standard_streams.h"

namespace splintra::cli {

namespace {

constexpr std::uint64_t kFirstStreamExamination = 64 * 1024;

int fail(const std::string& message, int status = kFileError) {
  terminal::printMessage(message);
  return status;
}

// "<what>: <name>", the name shown as messages show names.
int failNaming(std::string_view what, std::string_view name, int status = kFileError) {
  return fail(std::string(what) + ": " + files::printableName(name), status);
}

// The failure an errno of a file operation on name means, in the screen program's words.
int failWithErrno(int error, std::string_view name) {
  return fail(files::failureMessage(files::failureFromErrno(error), error, name));
}

// The folder the page files are written to, as the user knows it: as given with -C, else
// the path of the folder the command was started in.
std::string shownFolder(const Options& options) {
  return options.directory.empty() ? files::currentFolderPath() : options.directory;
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

// The message of an input that did not open. A socket opens as nothing can: it is said so,
// rather than the "no such device" the open gives.
int failToOpen(int error, const std::string& path, const std::string& shownName) {
  if (error == ENXIO && files::kindAt(path) == files::FileKind::Socket) {
    return fail(files::printableName(shownName) + ": Not a regular file");
  }
  return failWithErrno(error, shownName);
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
    int error = 0;
    files::UniqueFd fd = files::openForReading(file, /*waiting=*/false, error);
    if (!fd && (error == ENOENT || error == ENOTDIR)) {
      const files::ResolvedName resolved = files::resolveDosName(file);
      if (resolved.directoryError == 0 && resolved.leafFound) {
        const std::string found = resolved.path();
        opened = found;
        fd = files::openForReading(found, /*waiting=*/false, error);
        // As the folder holds it; a bare name stays bare.
        input.shownName = found;
        while (input.shownName.rfind("./", 0) == 0) input.shownName.erase(0, 2);
        if (file.rfind("./", 0) == 0) input.shownName = "./" + input.shownName;
      } else if (resolved.directoryError != 0) {
        error = ENOTDIR;
      }
    }
    if (!fd) return failToOpen(error, opened, input.shownName);
    input.own(fd.release());
    files::FileKind kind = files::FileKind::Other;
    if (files::kindOf(input.fd, kind) == 0 && kind == files::FileKind::Fifo) {
      // A named pipe (or a shell's <(...)) is opened again the ordinary way, which waits
      // for its writer, so that its first read does not find it empty.
      input.own(-1);
      input.own(files::openForReading(opened, /*waiting=*/true, error).release());
      if (input.fd < 0) return failWithErrno(error, input.shownName);
    }
  }
  files::FileKind kind = files::FileKind::Other;
  if (const int error = files::kindOf(input.fd, kind); error != 0) {
    return failWithErrno(error, input.shownName);
  }
  if (kind == files::FileKind::Folder)
    return failNaming("Not a file but a folder", input.shownName);
  if (kind != files::FileKind::Regular) {
    input.stream = true;
    // Reading a pipe or device blocks as usual.
    files::makeBlocking(input.fd);
  }
  return 0;
}

// Goes to the folder the page files are written to and makes sure they can be.
int enterFolder(const Options& options) {
  const std::string& directory = options.directory;
  if (!directory.empty()) {
    const int error = files::enterFolder(directory);
    if (error == ENOENT) return failNaming("Path not found", directory);
    if (error == ENOTDIR) return failNaming("Not a folder", directory);
    if (error != 0) return failWithErrno(error, directory);
  }
  if (const int error = files::currentFolderWritable(); error != 0) {
    return failWithErrno(error, shownFolder(options));
  }
  return 0;
}

// The line ends of a text that arrives piece by piece: a CR (alone or before an LF) and,
// under Linux line rules, an LF that follows no CR. No more lines can end than this counts.
class LineEndCount {
 public:
  explicit LineEndCount(bool lf) : lf_(lf) {}
  void add(std::string_view piece) {
    for (const char c : piece) {
      if (c == '\r' || (lf_ && c == '\n' && !afterCr_)) ++count_;
      afterCr_ = c == '\r';
    }
  }
  std::uint64_t count() const { return count_; }

 private:
  bool lf_;
  bool afterCr_ = false;
  std::uint64_t count_ = 0;
};

// Reads a stream into an unnamed file in the current folder. The input rules apply while
// it arrives: once enough line ends have come to make 4,020 lines possible, or 64 KiB
// (enough for a line that is too long), what has arrived is examined, again each time the
// text has doubled; the reading stops at the first examination that reaches line 4,020 or
// finds a line too long. What has arrived only grows, so neither verdict can change.
// A failure to keep what arrives names the folder it is kept in, shown as folder.
int readStream(Input& input, bool lf, const std::string& folder, files::UnnamedFile& copy,
               bool& tooLarge, JobProgress& progress) {
  tooLarge = false;
  if (!copy.create(".")) return failWithErrno(errno, folder);
  engine::SplitJob probe;
  probe.inputPath = copy.path();
  probe.lfEndsLine = lf;
  engine::LineStore store(1);
  engine::SilentProgress silent;  // the examinations of a text still arriving on a pipe
  LineEndCount ends(lf);
  std::uint64_t bytes = 0;
  std::uint64_t examinedAt = 0;
  bool readFailed = false;
  // Only what the lines need is kept: the copy ends at the text's Ctrl-Z and holds no NULs
  // that change nothing, so it takes no more room than the text.
  engine::TextStreamFilter filter;
  const int error = copy.copyFrom(
      input.fd, filter,
      [&](std::string_view piece) {
        bytes += piece.size();
        ends.add(piece);
        progress.received(bytes, ends.count());
        if (ends.count() + 1 < static_cast<std::uint64_t>(engine::kRefusedLine) &&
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
  if (error != 0) return failWithErrno(error, readFailed ? input.shownName : folder);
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
  const auto number = [](engine::LineNumber n) {
    return engine::groupedNumber(static_cast<std::uint64_t>(n));
  };
  if (first == last) return "line " + number(first);
  return "lines " + number(first) + " to " + number(last);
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

int tooLargeFailure(const Input& input) {
  return fail("File is too large to process: " + files::printableName(input.shownName) +
                  " (4,020 lines or more)",
              kTooLarge);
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
    const int status =
        readStream(input, options.lf, shownFolder(options), copy, tooLarge, progress);
    progress.erase();
    if (status != 0) return status;
    if (tooLarge) {
      return tooLargeFailure(input);
    }
    job.inputPath = copy.path();
  } else {
    job.inputPath = files::descriptorPath(input.fd);
  }
  // The engine opens the input again through the process's descriptor table, so -C and
  // names of any length or shape lead it to the file that was opened above.
  if (!files::sameFile(job.inputPath, input.stream ? copy.descriptor() : input.fd)) {
    return fail("cannot reopen the input through /proc/self/fd (is /proc mounted?)");
  }

  if (engine::inputInOutputSet(job.inputPath, job.filePrefix)) {
    return usageFailure("prefix '" + options.prefix + "': the input " +
                        files::printableName(input.shownName) + " is one of the files " +
                        options.prefix + "*.ASC");
  }
  const std::string firstPage = options.prefix + "001.ASC";
  if (!options.yes && engine::outputSetExists(options.prefix)) {
    return fail(files::printableName(engine::nameOnDisk(firstPage)) +
                    " exists; --yes deletes every " + options.prefix + "*.ASC first",
                kSetExists);
  }

  {
    engine::LineStore store(engine::LineStore::kInitialSlots);
    engine::Examination examination = engine::examineInput(job, store, progress);
    if (examination.outcome == engine::ExamineOutcome::TooLarge) {
      progress.erase();
      return tooLargeFailure(input);
    }
    if (options.dryRun) {
      progress.erase();
      std::string out;
      listDryRun(options, examination.lineCount, out);
      if (!terminal::printOutput(out)) return kFileError;
      return kWritten;
    }
    if (options.yes) engine::deleteOutputSet(options.prefix, progress);
    engine::PageNameRecorder recorder(progress);
    const engine::LineNumber lines = engine::splitInput(job, examination, store, recorder);
    {
      // The final page is made from the temporary page file: no signal ends the program
      // before it is whole.
      const files::ExitDeferral hold = files::ExitDeferral::engaged();
      engine::completeFinalPage(job, store, lines, recorder);
    }
    progress.erase();
    if (examination.inputGrew) {
      const engine::LineNumber counted = examination.lineCount;
      terminal::printMessage(
          files::printableName(input.shownName) + " grew while it was split; the " +
          engine::groupedNumber(static_cast<std::uint64_t>(counted)) +
          (counted == 1 ? " line counted is" : " lines counted are") + " in the pages");
    }

    std::string out;
    for (const std::string& page : recorder.pages()) out += page + "\n";
    if (!terminal::printOutput(out)) return kFileError;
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
    return fail(error.messageNaming(isInput ? input.shownName : error.fileName()));
  } catch (const std::bad_alloc&) {
    return fail(std::string(files::failureText(files::Failure::OutOfMemory)));
  }
}

}  // namespace

int usageFailure(const std::string& message) {
  terminal::printMessage(message);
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
  if (const int status = enterFolder(options); status != 0) return status;

  files::FolderLock lock;
  const std::string refusal = files::lockWorkFolder(
      lock, !options.noWait, [](std::string_view note) { terminal::printMessage(note); });
  if (!refusal.empty()) return fail(refusal);
  return runReportingFailures(options, input, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace splintra::cli
