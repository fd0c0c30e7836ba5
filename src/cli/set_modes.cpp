/*
 * Reads a numbered set of page files back, tells whether it is whole and, for a join, puts its
 * text on standard output. runSetMode enters the set's folder and takes the lock before
 * readAndReport hands the engine a JoinOutput as the sink for page bodies, or null for a check.
 * Joined text can go out while the reading is still under way, so a set found broken late may need
 * its output taken back. OutputFailed, FatalError and bad_alloc become exit statuses in
 * runSetMode.
 */
#include "cli/set_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/set_policy.h"
#include "engine/grouped_number.h"
#include "engine/page_reading.h"
#include "engine/set_reading.h"
#include "files/fatal_error.h"
#include "files/folder_lock.h"
#include "files/host_file.h"
#include "files/printable_name.h"
#include "process/error_vocabulary.h"
#include "process/standard_streams.h"

namespace splintra::cli {

namespace {

constexpr std::size_t kOutputFlush = 512 * 1024;

int fail(const std::string& message, int status = kFileError) {
  process::printMessage(message);
  return status;
}

std::string shownFolder(const Options& options) {
  return options.directory.empty() ? files::currentFolderPath() : options.directory;
}

// Standard output failed; the message is out.
struct OutputFailed {};

// The text of the pages on standard output, gathered and written in large pieces. Where
// standard output is a regular file written at its end, what was written can be taken back.
class JoinOutput : public engine::PageBodySink {
 public:
  explicit JoinOutput(bool crlf) : crlf_(crlf) {
    // The size is tested only after a page has been appended, so the buffer can pass kOutputFlush;
    // the extra 64 KiB leaves room for that.
    out_.reserve(kOutputFlush + 64 * 1024);
    struct stat st {};
    if (::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    const off_t offset = ::lseek(STDOUT_FILENO, 0, SEEK_CUR);
    // Cutting the file back to its starting size restores it only if the writes land past that
    // size. At offset 0 in a file of 100 bytes, the first 100 bytes written would replace old
    // ones, which no truncation brings back.
    if (flags >= 0 && ((flags & O_APPEND) != 0 || offset == st.st_size)) {
      undoable_ = true;
      start_ = st.st_size;
    }
  }

  void page(std::string_view lines, bool damaged) override {
    if (damaged) {
      engine::appendLinesOfDamagedPage(lines, crlf_, out_);
    } else {
      engine::appendLines(lines, crlf_, out_);
    }
    if (out_.size() >= kOutputFlush) flush();
  }

  void flush() {
    std::size_t at = 0;
    while (at < out_.size()) {
      const ssize_t count = ::write(STDOUT_FILENO, out_.data() + at, out_.size() - at);
      // An interrupted write sent nothing, so the same bytes are tried again.
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        // A write that gives 0 sets no errno, so EIO stands in for the reason.
        const int error = count < 0 ? errno : EIO;
        process::printMessage("write error", error);
        throw OutputFailed{};
      }
      at += static_cast<std::size_t>(count);
      written_ = true;
    }
    out_.clear();
  }

  // Drops what has not gone out, and takes back from a regular file what has.
  void takeBack() {
    out_.clear();
    if (written_ && undoable_ && ::ftruncate(STDOUT_FILENO, start_) == 0) written_ = false;
  }

 private:
  bool crlf_;
  std::string out_;
  bool written_ = false;
  bool undoable_ = false;
  off_t start_ = 0;
};

// The line a whole set is told by.
std::string wholeSetLine(const Options& options, const engine::SetReport& report) {
  std::string line = options.prefix + ": " + countOf(report.pages, "page", "pages") + ", " +
                     countOf(report.lines, "line", "lines") + ", tag \"" + report.tag +
                     "\": complete";
  if (report.finalPageAlsoFull) {
    const std::uint64_t next = report.pages + 1;
    line += ", unless a page " + engine::groupedNumber(next) +
            " is missing (the last page reads as a full page too)";
  }
  if (report.finalPageWithoutEmptyLine) {
    line += "; no empty line on the final page, as the screen program and --dos write it";
  }
  return line;
}

int readAndReport(const Options& options) {
  const bool join = options.mode == SetMode::Join;
  JoinOutput output(options.crlf);
  const engine::SetReport report =
      engine::readSet(options.prefix, join ? &output : nullptr, options.force);
  // Text that stayed below kOutputFlush is still in the buffer when the reading ends. It goes out
  // only once the verdict is known, so a small broken set writes nothing at all without --force.
  if (join && (report.whole() || options.force)) output.flush();
  if (join && !report.whole() && !options.force) output.takeBack();

  if (report.noPages) {
    return fail("no page files of " + options.prefix + " (" + options.prefix +
                    "001.ASC and on) in " + files::printableName(shownFolder(options)),
                kSetNotWhole);
  }
  for (const engine::SetProblem& problem : report.problems) {
    process::printMessage(files::printableName(shownPath(options, problem.name)) + ": " +
                          problem.what);
  }
  // A forced join of a broken set still ends with a failing status, and a file error outranks
  // kSetNotWhole.
  if (!report.whole()) return report.fileError ? kFileError : kSetNotWhole;
  if (options.quiet) return kWritten;
  const std::string line = wholeSetLine(options, report) + "\n";
  // Standard output holds the joined text here, so the summary goes to standard error.
  if (join) {
    process::printError(line);
    return kWritten;
  }
  return process::printOutput(line) ? kWritten : kFileError;
}

}  // namespace

int runSetMode(const Options& options) {
  if (!options.directory.empty()) {
    // The working directory becomes the set's folder, so readSet needs only the prefix; messages
    // put options.directory back in front.
    const int error = files::enterFolder(options.directory);
    if (error != 0) {
      return fail(files::failureMessage(process::folderFailure(error), error, options.directory));
    }
  }
  // No other splintra changes the set while it is read.
  files::FolderLock lock;
  // The lock object is declared outside the try block, so it lives until the function returns,
  // past the reading and any failure message.
  const std::string refusal = files::lockWorkFolder(
      lock, !options.noWait, [](std::string_view note) { process::printMessage(note); });
  if (!refusal.empty()) return fail(refusal);
  try {
    return readAndReport(options);
  } catch (const OutputFailed&) {
    return kFileError;
  } catch (const files::FatalError& error) {
    // The one file the reading names itself is the folder.
    return fail(error.messageNaming(shownFolder(options)));
  } catch (const std::bad_alloc&) {
    return fail(std::string(process::failureText(process::Failure::OutOfMemory)));
  }
}

}  // namespace splintra::cli
