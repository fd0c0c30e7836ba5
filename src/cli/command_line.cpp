#include "cli/command_line.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/failure_line.h"
#include "cli/folder_room.h"
#include "cli/job_input.h"
#include "cli/job_progress.h"
#include "cli/set_modes.h"
#include "cli/set_policy.h"
#include "cli/stream_copy.h"
#include "engine/grouped_number.h"
#include "engine/job_checks.h"
#include "engine/job_summary.h"
#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "engine/numbered_set.h"
#include "engine/page_set.h"
#include "engine/page_writer.h"
#include "engine/split_progress.h"
#include "files/fatal_error.h"
#include "files/file_services.h"
#include "files/folder_lock.h"
#include "files/host_file.h"
#include "files/printable_name.h"
#include "files/unnamed_file.h"
#include "process/error_vocabulary.h"
#include "process/standard_streams.h"

namespace splintra::cli {

namespace {

// The folder the page files are written to, as the user knows it: as given with -C, else
// the path of the folder the command was started in.
const std::string& shownFolder(const Options& options, const std::string& startFolder) {
  return options.directory.empty() ? startFolder : options.directory;
}

// Goes to the folder the page files are written to and makes sure they can be.
int enterFolder(const Options& options, const std::string& startFolder) {
  const std::string& directory = options.directory;
  if (!directory.empty()) {
    const int error = files::enterFolder(directory);
    if (error == ENOENT) {
      return fail(files::failureMessage(process::Failure::NoSuchFolder, error,
                                        files::firstMissingFolder(directory)));
    }
    if (error != 0) {
      return fail(files::failureMessage(process::folderFailure(error), error, directory));
    }
  }
  if (const int error = files::currentFolderWritable(); error != 0) {
    return failWithErrno(error, shownFolder(options, startFolder));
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
    process::printError(line + "\n");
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
int runRaisingFailures(const Options& options, const std::string& startFolder, Input& input,
                       files::UnnamedFile& copy, const files::FolderLock& lock,
                       JobProgress& progress) {
  engine::SplitJob job;
  job.filePrefix = options.prefix;
  job.headerTag = options.tag;
  job.lineRules = options.lineRules;
  // A page that failed is not left on disk cut short under its name.
  job.removeFailedPage = true;
  // The engine reads the file opened above (or the copy of the stream) through its
  // descriptor, so -C and names of any length or shape lead it there; it names it as
  // input.jobName(), which a failure's message turns into the user's name for it.
  job.inputDescriptor = input.stream ? copy.descriptor() : input.fd;
  job.inputPath = input.jobName();
  // The copy of a stream has no name, so it is in no set; it is looked at all the same.
  const std::optional<files::FileKey> key =
      input.stream ? files::identifyOpenFile(copy.descriptor()) : input.key;

  job.unlimited = !dosLimits(options);
  const engine::NumberedSet set = engine::NumberedSet::list(job.filePrefix, lock.descriptor());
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
  if (const int status = checkFolderRoom(plan, bodyBytes, shownFolder(options, startFolder));
      status != kWritten) {
    return status;
  }
  if (options.dryRun) return printPlan(options, plan);
  // From the first deletion to the final page, the signals not taken over wait.
  std::optional<OtherSignalsBlocked> blocked(std::in_place);
  if (const int status = deleteMembers(options, plan); status != kWritten) return status;

  // The pages are the job's own names, which the listing found free: each is created new,
  // with no lookup, so the job keeps no folder names.
  job.pageNumberWidth = plan.width;
  progress.expectPages(plan.pages);
  const engine::LineNumber counted = examination.lineCount;
  const engine::SplitOutcome split =
      engine::splitInput(job, std::move(examination), store, progress, nullptr);
  const engine::LineNumber lines = split.linesRead;
  writeFinalPage(options, job, store, lines, plan.pages, progress);
  progress.erase();
  blocked.reset();
  if (split.inputGrew) {
    process::printMessage(files::printableName(input.shownName) + " grew while it was split; the " +
                          engine::groupedNumber(static_cast<std::uint64_t>(counted)) +
                          (counted == 1 ? " line counted is" : " lines counted are") +
                          " in the pages");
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
    // The engine names the input as input.jobName(); the user by its own name, and a page
    // by its path from where the command was started.
    const bool isInput = error.fileName() == input.jobName();
    if (isInput &&
        (error.failure() == process::Failure::BinaryInput ||
         (error.failure() == process::Failure::LineTooLong && error.place().line != 0))) {
      return fail(refusalOf(error.failure(), error.place(), input.shownName));
    }
    return fail(
        error.messageNaming(isInput ? input.shownName : shownPath(options, error.fileName())));
  } catch (const std::bad_alloc&) {
    return fail(std::string(process::failureText(process::Failure::OutOfMemory)));
  }
}

}  // namespace

int usageFailure(const std::string& message) {
  process::printMessage(message);
  process::printError("Try 'splintra --help' for more information.\n");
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
  if (const int status = openInput(options.file, startFolder, input); status != 0) return status;
  if (const int status = enterFolder(options, startFolder); status != 0) return status;

  JobProgress progress(!options.quiet && ::isatty(STDERR_FILENO) == 1);
  files::UnnamedFile copy;
  // Standard input is read in full before the folder is locked: a slow pipe holds no
  // folder. The lock still covers every deletion and page.
  if (input.stream) {
    const int status = runReportingFailures(options, input, [&] {
      bool tooLarge = false;
      const int read = readStream(input, options.lineRules, shownFolder(options, startFolder), copy,
                                  tooLarge, progress);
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
        process::printMessage(note);
        waited = true;
      });
  if (!refusal.empty()) return fail(refusal);
  if (waited) {
    if (const int status = openAgainIfReplaced(options.file, startFolder, input); status != 0) {
      return status;
    }
  }
  return runReportingFailures(options, input, [&] {
    return runRaisingFailures(options, startFolder, input, copy, lock, progress);
  });
}

}  // namespace splintra::cli
