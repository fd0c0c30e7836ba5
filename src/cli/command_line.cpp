#include "cli/command_line.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/folder_room.h"
#include "cli/job_progress.h"
#include "cli/set_modes.h"
#include "cli/set_policy.h"
#include "engine/grouped_number.h"
#include "engine/job_checks.h"
#include "engine/job_summary.h"
#include "engine/line_passes.h"
#include "engine/line_reader.h"
#include "engine/line_store.h"
#include "engine/numbered_set.h"
#include "engine/page_set.h"
#include "engine/page_writer.h"
#include "engine/split_progress.h"
#include "engine/text_stream_filter.h"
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
  files::FileKey key;     // which file fd is, for a file that is not read as a stream
  std::string path;       // the path opened (empty for standard input)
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

// Without an exact match, FILE is taken only when a single name of its folder matches it
// without regard to case; gives 0, or 1 after naming them all.
int refuseAmbiguousName(const std::string& file, const files::ResolvedName& resolved) {
  const std::vector<std::string> names =
      files::namesIgnoringCase(resolved.directory, resolved.requestedLeaf);
  if (names.size() < 2) return 0;
  std::string listed;
  for (const std::string& name : names) {
    listed += (listed.empty() ? "" : ", ") + files::printableName(name);
  }
  return fail(files::printableName(file) +
              ": more than one file matches without regard to case: " + listed);
}

// A folder part of FILE that is not on disk as given is taken only when a single folder
// matches it without regard to case; gives 0, or 1 after naming them all.
int refuseAmbiguousFolder(const std::string& file) {
  const std::vector<std::string> folders = files::ambiguousFolderPart(file);
  if (folders.empty()) return 0;
  std::string listed;
  for (const std::string& folder : folders) {
    listed += (listed.empty() ? "" : ", ") + files::printableName(folder);
  }
  return fail(files::printableName(file) +
              ": more than one folder matches without regard to case: " + listed);
}

// Opens FILE: the name as the host gives it first, else found without regard to letter
// case as the form finds it (any length). Gives 0 or an exit status after a message.
int openInput(const std::string& file, Input& input) {
  std::string opened;  // the path opened, when not standard input
  if (file == "-") {
    input.fd = STDIN_FILENO;
    input.stream = true;
    input.shownName = "standard input";
  } else {
    input.shownName = file;
    opened = file;
    int error = 0;
    files::UniqueFd fd = files::openForReading(file, /*waiting=*/false, error);
    if (!fd && (error == ENOENT || error == ENOTDIR)) {
      if (const int status = refuseAmbiguousFolder(file); status != 0) return status;
      const files::ResolvedName resolved = files::resolveDosName(file);
      if (resolved.directoryError == 0 && resolved.leafFound) {
        if (const int status = refuseAmbiguousName(file, resolved); status != 0) return status;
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
  }
  // Absolute: the job may go to another folder (-C) before the path is looked at again.
  input.path =
      opened.empty() || opened.front() == '/' ? opened : files::currentFolderPath() + "/" + opened;
  files::FileKind kind = files::FileKind::Other;
  const int error = files::kindOf(input.fd, kind, &input.key);
  if (error != 0) return failWithErrno(error, input.shownName);
  if (kind == files::FileKind::Folder)
    return failNaming("Not a file but a folder", input.shownName);
  if (kind != files::FileKind::Regular) {
    input.stream = true;
    // Reading a pipe or device blocks as usual.
    files::makeBlocking(input.fd);
    // A named pipe (or a shell's <(...)) is read from the descriptor opened above, which
    // its writer may already be writing to; its first read waits until a writer has come,
    // so that it does not find the pipe empty before then.
    if (kind == files::FileKind::Fifo && input.owned) {
      if (const int waited = files::waitForWriter(input.fd); waited != 0) {
        return failWithErrno(waited, input.shownName);
      }
    }
  }
  return 0;
}

// After a wait for the folder lock: FILE is opened again when its path now names another
// file than the one opened (replaced while the job waited), so that the job splits the
// file the path names when it begins; one removed meanwhile is split as it was opened.
// Gives 0 or an exit status after a message.
// FILE is taken from startFolder, where the command was started.
int openAgainIfReplaced(const std::string& file, const std::string& startFolder, Input& input) {
  if (input.stream || input.path.empty()) return 0;
  // Nothing there now (removed meanwhile): the file opened is still the job's input.
  struct stat now {};
  if (::stat(input.path.c_str(), &now) != 0 ||
      files::FileKey{now.st_dev, now.st_ino} == input.key) {
    return 0;
  }
  Input fresh;
  fresh.shownName = input.shownName;
  const std::string where = file.front() == '/' ? file : startFolder + "/" + file;
  if (const int status = openInput(where, fresh); status != 0) return status;
  if (fresh.stream) {
    return fail(files::printableName(input.shownName) +
                ": replaced while the job waited by a file that is not a regular file");
  }
  input.owned = std::move(fresh.owned);
  input.fd = fresh.fd;
  input.key = fresh.key;
  input.path = std::move(fresh.path);
  return 0;
}

// The message of an input refused for its text, naming it as name: a line too long (its
// length at least `length` when atLeast, as far as a stream was read) or a NUL byte.
std::string refusalOf(files::Failure failure, const files::TextPlace& place, std::string_view name,
                      bool atLeast = false) {
  const std::string shown = files::printableName(name);
  if (failure == files::Failure::BinaryInput) {
    return shown + ": binary file (a NUL byte at offset " + engine::groupedNumber(place.offset) +
           "); --dos takes it as DOS text";
  }
  return shown + ": line " + engine::groupedNumber(place.line) + " is " +
         (atLeast ? "at least " : "") + engine::groupedNumber(place.length) +
         " bytes long; a line holds at most " + engine::groupedNumber(engine::kMaxLineLength);
}

// Goes to the folder the page files are written to and makes sure they can be.
int enterFolder(const Options& options) {
  const std::string& directory = options.directory;
  if (!directory.empty()) {
    const int error = files::enterFolder(directory);
    if (error == ENOENT) {
      return fail(files::printableName(files::firstMissingFolder(directory)) + ": No such folder");
    }
    if (error == ENOTDIR) return failNaming("Not a folder", directory);
    if (error != 0) return failWithErrno(error, directory);
  }
  if (const int error = files::currentFolderWritable(); error != 0) {
    return failWithErrno(error, shownFolder(options));
  }
  return 0;
}

// The line ends of a text that arrives piece by piece: an LF under the Linux rules, a CR
// (alone or before an LF) under the DOS rules. No more lines can end than this counts.
class LineEndCount {
 public:
  explicit LineEndCount(engine::LineRules rules)
      : end_(rules == engine::LineRules::Linux ? '\n' : '\r') {}
  void add(std::string_view piece) {
    count_ += static_cast<std::uint64_t>(std::count(piece.begin(), piece.end(), end_));
  }
  std::uint64_t count() const { return count_; }

 private:
  char end_;
  std::uint64_t count_ = 0;
};

// How far a stream is read on past the point where one of its lines was found too long,
// for the line's whole length, before it is told as "at least".
constexpr std::uint64_t kLongLineReadOn = 64 * 1024 * 1024;

// Reads a stream into an unnamed file in the current folder. The input rules apply while
// it arrives: once enough line ends have come to make 4,020 lines possible, or 64 KiB
// (enough for a line that is too long), what has arrived is examined, again each time the
// text has doubled; the reading stops at the first examination that finds a line too long
// that has ended or (under --dos) reaches line 4,020. What has arrived only grows, so
// neither verdict can change. Without --dos a stream of any length is read to its end. A
// line too long that has not ended yet is read on to its end (at most kLongLineReadOn), so
// that its length is told. Under the Linux rules the first NUL stops the reading: the
// stream is binary. A failure to keep what arrives names the folder it is kept in, shown
// as folder.
int readStream(Input& input, engine::LineRules rules, const std::string& folder,
               files::UnnamedFile& copy, bool& tooLarge, JobProgress& progress) {
  tooLarge = false;
  if (!copy.create(".")) return failWithErrno(errno, folder);
  engine::SplitJob probe;
  probe.inputDescriptor = copy.descriptor();
  probe.inputPath = copy.path();
  probe.lineRules = rules;
  // The screen program's limit holds under its rules only.
  probe.unlimited = rules != engine::LineRules::Dos;
  engine::LineStore store(1);
  engine::SilentProgress silent;  // the examinations of a text still arriving on a pipe
  LineEndCount ends(rules);
  std::uint64_t bytes = 0;     // kept in the copy
  std::uint64_t received = 0;  // read, also what the copy does not keep (NULs)
  // final: the stream has ended, and line 4,020 with it.
  const auto examine = [&](bool final) {
    const engine::Examination seen = engine::examineInput(probe, store, silent);
    // Line 4,020 decides only once it has ended: until then more text may make it a line
    // too long, which the whole text would be refused for.
    tooLarge =
        seen.outcome == engine::ExamineOutcome::TooLarge && (final || seen.refusedLineEnd < bytes);
  };
  std::uint64_t examinedAt = 0;
  // A line found too long that had not ended in what had arrived: where, and how many line
  // ends had come then.
  std::optional<std::uint64_t> longLineAt;
  std::uint64_t endsAtLongLine = 0;
  std::optional<files::FatalError> longLine;  // told as "at least" once read on so far
  bool readFailed = false;
  // Only what the lines need is kept: under the DOS rules the copy ends at the text's Ctrl-Z
  // and holds no NULs that change nothing, so it takes no more room than the text; under the
  // Linux rules it ends before the first NUL.
  engine::TextStreamFilter filter(rules);
  // A terminal's line is the user's while the text is typed into it.
  const bool shown = ::isatty(input.fd) != 1;
  const int error = copy.copyFrom(
      input.fd, filter,
      [&](std::string_view piece, std::size_t read) {
        bytes += piece.size();
        received += read;
        ends.add(piece);
        if (shown) progress.received(received, ends.count());
        if (longLineAt) {
          // Examined again once the line may have ended, or told as it stands.
          if (ends.count() == endsAtLongLine && bytes - *longLineAt < kLongLineReadOn) return true;
        } else {
          if (ends.count() + 1 < static_cast<std::uint64_t>(engine::kRefusedLine) &&
              bytes < kFirstStreamExamination) {
            return true;
          }
          if (examinedAt != 0 && bytes < 2 * examinedAt) return true;
        }
        examinedAt = bytes;
        try {
          examine(/*final=*/false);
        } catch (const files::FatalError& e) {
          if (e.failure() != files::Failure::LineTooLong || !e.place().atInputEnd) throw;
          if (longLineAt && bytes - *longLineAt >= kLongLineReadOn) {
            longLine = e;
            return false;
          }
          if (!longLineAt) longLineAt = bytes;
          endsAtLongLine = ends.count();
          return true;
        }
        return !tooLarge;
      },
      readFailed,
      [&] {
        if (shown) progress.receivingPaused();
      });
  if (error != 0) return failWithErrno(error, readFailed ? input.shownName : folder);
  if (longLine)
    return fail(refusalOf(longLine->failure(), longLine->place(), input.shownName, true));
  if (filter.binary() || longLineAt) {
    // What arrived before the NUL is examined as a file's text would be, up to the NUL: a
    // verdict that comes first stands. A line that runs into the NUL makes it binary.
    try {
      examine(/*final=*/true);
    } catch (const files::FatalError& e) {
      if (!filter.binary() || e.failure() != files::Failure::LineTooLong || !e.place().atInputEnd) {
        throw;
      }
    }
    if (tooLarge) return 0;
    if (filter.binary()) {
      files::TextPlace place;
      place.offset = filter.nulOffset();
      return fail(refusalOf(files::Failure::BinaryInput, place, input.shownName));
    }
  }
  return 0;
}

int tooLargeFailure(const Input& input) {
  return fail("File is too large to process: " + files::printableName(input.shownName) +
                  " (4,020 lines or more)",
              kTooLarge);
}

// The page names on standard output, in page order, and the summary on standard error.
int reportPages(const Options& options, const Input& input, engine::LineNumber lines,
                const JobPlan& plan) {
  if (!printPageNames(options, plan)) return kFileError;
  if (!options.quiet) {
    const std::string line = engine::summaryLine(
        input.shownName, lines, static_cast<std::uint64_t>(plan.pages),
        shownPath(options, plan.pageName(1)), shownPath(options, plan.pageName(plan.pages)));
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return kWritten;
}

// Under --dos a job keeps the screen program's limits: 4,019 lines, and its final page.
bool dosLimits(const Options& options) {
  return options.lineRules == engine::LineRules::Dos;
}

// The final page from the lines the splitting pass left in the store: every one of them,
// or under --dos (as the screen program's final page) those that are not empty.
void writeFinalPage(const Options& options, const engine::SplitJob& job, engine::LineStore& store,
                    engine::LineNumber lines, int page, engine::SplitProgress& progress) {
  std::vector<std::string_view> body;
  for (engine::LineNumber n = engine::firstLineOfPage(page); n <= lines; ++n) {
    if (!dosLimits(options) || !store.isEmpty(n)) body.push_back(store.text(n));
  }
  engine::writeFinalPage(job, page, body, progress);
  for (engine::LineNumber n = engine::firstLineOfPage(page); n <= lines; ++n) store.clear(n);
}

// The job in the locked folder: the set listed once, every check made, then the deletions
// and the pages (or, in a dry run, what they would be). A failure of the files or of
// memory is raised (FatalError, std::bad_alloc), for runReportingFailures to tell.
int runRaisingFailures(const Options& options, Input& input, files::UnnamedFile& copy,
                       JobProgress& progress) {
  engine::SplitJob job;
  job.filePrefix = options.prefix;
  job.headerTag = options.tag;
  job.lineRules = options.lineRules;
  // A page that failed is not left on disk cut short under its name.
  job.removeFailedPage = true;
  // The engine reads the file opened above (or the copy of the stream) through its
  // descriptor, so -C and names of any length or shape lead it there; the engine names it
  // by the descriptor's path, which a failure's message turns into the user's name for it.
  job.inputDescriptor = input.stream ? copy.descriptor() : input.fd;
  job.inputPath = files::descriptorPath(job.inputDescriptor);
  // The copy of a stream has no name, so it is in no set; it is looked at all the same.
  const std::optional<files::FileKey> key =
      input.stream ? files::identifyOpenFile(copy.descriptor()) : input.key;

  job.unlimited = !dosLimits(options);
  const engine::NumberedSet set = engine::NumberedSet::list(job.filePrefix);
  if (key && engine::inputInOutputSet(*key, set.members())) {
    return usageFailure("prefix '" + options.prefix + "': the input " +
                        files::printableName(input.shownName) + " is one of the files " +
                        engine::numberedSetName(options.prefix));
  }
  if (const int status = refuseExistingSet(options, set); status != kWritten) return status;

  engine::LineStore store(engine::LineStore::kInitialSlots);
  engine::Examination examination = engine::examineInput(job, store, progress);
  progress.erase();
  if (examination.outcome == engine::ExamineOutcome::TooLarge) return tooLargeFailure(input);
  JobPlan plan;
  if (const int status = planJob(options, set, examination.lineCount, plan); status != kWritten) {
    return status;
  }
  const std::uint64_t bodyBytes = examination.text ? examination.text->bodyBytes : 0;
  if (const int status = checkFolderRoom(plan, bodyBytes, shownFolder(options));
      status != kWritten) {
    return status;
  }
  if (options.dryRun) return printPlan(options, plan);
  if (const int status = deleteMembers(options, plan); status != kWritten) return status;

  // The pages are the job's own names, which the listing found free: each is created new.
  job.pageNumberWidth = plan.width;
  progress.expectPages(plan.pages);
  const engine::LineNumber lines = engine::splitInput(job, examination, store, progress);
  writeFinalPage(options, job, store, lines, plan.pages, progress);
  progress.erase();
  if (examination.inputGrew) {
    const engine::LineNumber counted = examination.lineCount;
    terminal::printMessage(
        files::printableName(input.shownName) + " grew while it was split; the " +
        engine::groupedNumber(static_cast<std::uint64_t>(counted)) +
        (counted == 1 ? " line counted is" : " lines counted are") + " in the pages");
  }
  return reportPages(options, input, lines, plan);
}

// Runs a step of the job, its raised failure told as the one line on standard error and
// the file error status.
template <typename Step>
int runReportingFailures(const Options& options, const Input& input, Step step) {
  try {
    return step();
  } catch (const files::FatalError& error) {
    // The engine names the input by its descriptor's path; the user by its own name, and
    // a page by its path from where the command was started.
    const bool isInput = error.fileName().rfind("/proc/self/fd/", 0) == 0;
    if (isInput && (error.failure() == files::Failure::BinaryInput ||
                    (error.failure() == files::Failure::LineTooLong && error.place().line != 0))) {
      return fail(refusalOf(error.failure(), error.place(), input.shownName));
    }
    return fail(
        error.messageNaming(isInput ? input.shownName : shownPath(options, error.fileName())));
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
  if (options.mode != SetMode::Split) return runSetMode(options);
  // A reader of standard output that has gone is a write error, not a silent end; a page
  // past the file-size limit is "Disk full" naming it, as in the screen program.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  installSignalHandling();

  const std::string startFolder = files::currentFolderPath();
  Input input;
  if (const int status = openInput(options.file, input); status != 0) return status;
  if (const int status = enterFolder(options); status != 0) return status;

  JobProgress progress(::isatty(STDERR_FILENO) == 1 && !options.quiet);
  files::UnnamedFile copy;
  // Standard input is read in full before the folder is locked: a slow pipe holds no
  // folder. The lock still covers every deletion and page.
  if (input.stream) {
    const int status = runReportingFailures(options, input, [&] {
      bool tooLarge = false;
      const int read =
          readStream(input, options.lineRules, shownFolder(options), copy, tooLarge, progress);
      progress.erase();
      if (read != 0) return read;
      return tooLarge ? tooLargeFailure(input) : 0;
    });
    if (status != 0) return status;
  }
  files::FolderLock lock;
  bool waited = false;
  const std::string refusal =
      files::lockWorkFolder(lock, !options.noWait, [&](std::string_view note) {
        terminal::printMessage(note);
        waited = true;
      });
  if (!refusal.empty()) return fail(refusal);
  if (waited) {
    if (const int status = openAgainIfReplaced(options.file, startFolder, input); status != 0) {
      return status;
    }
  }
  return runReportingFailures(options, input,
                              [&] { return runRaisingFailures(options, input, copy, progress); });
}

}  // namespace splintra::cli
