#include "engine/final_page.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "engine/job_checks.h"
#include "engine/line_reader.h"
#include "engine/page_writer.h"
#include "files/dos_name.h"
#include "files/fatal_error.h"
#include "files/file_services.h"
#include "files/text_file.h"
#include "files/wildcard.h"

namespace splintra::engine {
namespace {

int countOutputSet(std::string_view prefix, files::FolderNames* names) {
  return files::countMatches(setPattern(prefix), 0, names);
}

// Gives the temporary file the name of page `count` (at least 1), or of the lowest number
// above it whose name is free, and gives the number taken. Only a name taken (renaming
// never replaces) moves on to the next number; any other failure ends the job with its
// own reason.
int nameFinalPage(std::string_view prefix, const std::string& temporaryName, int count,
                  std::string& name, files::FolderNames* names) {
  const int page = findFinalPage(prefix, count, [&](const std::string& candidate) {
    const process::FileOutcome outcome = files::renameFile(temporaryName, candidate, names);
    if (!outcome.ok() && outcome.errorNumber() != EEXIST) {
      files::raiseFileError(outcome, temporaryName);
    }
    return outcome.ok();
  });
  if (page == 0) files::raiseFatal(process::Failure::PermissionDenied, temporaryName);
  name = pageName(prefix, page);
  return page;
}

// What a file that had the temporary name before the job holds: its lines, which go to
// the front of the final page.
struct EarlierContent {
  // The file mapped as it was before the remainder was appended, read a line at a time as
  // the final page is written, so that a leftover of any length takes no more memory than
  // its longest line. The mapping keeps the bytes when the name is removed.
  std::optional<files::TextInput> mapped;
  // The lines read into slots 1, 2, ... instead, where the file cannot be mapped.
  LineNumber lines = 0;
};

EarlierContent openEarlierContent(const std::string& temporaryName, LineStore& store,
                                  files::FolderNames* names) {
  EarlierContent earlier;
  // No such file is the usual case: it is told apart without raising (and unwinding) the
  // open's error. Anything else is left to the open.
  if (files::noEntryNamed(temporaryName, names)) return earlier;
  try {
    earlier.mapped.emplace(files::TextInput::map(temporaryName));
  } catch (const files::FatalError& e) {
    if (e.failure() == process::Failure::FileNotFound) return earlier;
    throw;
  }
  files::TextInput& input = *earlier.mapped;
  if (input.size() == 0) {
    earlier.mapped.reset();
  } else if (input.contiguous()) {
    // Read through once now, so that a line too long (or a fault of the file) ends the job
    // before anything is renamed or rewritten, as reading it into the store did.
    while (!atTextEnd(input)) skipTextLine(input);
    if (input.mappingFault() != files::MappingFault::None) {
      files::raiseFatal(process::Failure::DeviceIoError, input.name());
    }
    input.rewind();
  } else {
    // Read, not mapped, it would go on into what is appended: its lines are kept now.
    while (!atTextEnd(input)) readTextLine(input, store.slot(++earlier.lines));
    earlier.mapped.reset();
  }
  return earlier;
}

// The lines of the mapped earlier content, each followed by CR LF. A fault of the mapping
// (the file cut short under it) is a device error naming the page.
void copyEarlierContent(files::TextInput& earlier, files::TextOutput& out) {
  std::string line;
  while (!atTextEnd(earlier)) {
    readTextLine(earlier, line);
    out.writeLine(line);
  }
  if (earlier.mappingFault() != files::MappingFault::None) {
    files::raiseFatal(process::Failure::DeviceIoError, out.name());
  }
  earlier.close();
}

// The bytes of texts written as lines, each followed by CR LF.
std::uint64_t bytesOfLines(const std::vector<std::string_view>& texts) {
  std::uint64_t bytes = 0;
  for (const std::string_view text : texts) bytes += text.size() + 2;
  return bytes;
}

// The most bytes a page header takes: its three line ends, the blanks before the tag and
// the label (each fewer than the label's column), the tag and the label itself.
std::uint64_t headerBound(std::string_view tag) {
  return 3 * 2 + 2 * kLabelColumn + tag.size() + 16;
}

void writeLines(files::TextOutput& out, const LineStore& store, LineNumber first, LineNumber last) {
  std::vector<std::string_view> texts;
  texts.reserve(static_cast<std::size_t>(last >= first ? last - first + 1 : 0));
  for (LineNumber n = first; n <= last; ++n) texts.push_back(store.text(n));
  out.writeLines(texts);
}

// The final page written straight under its name, when no entry of the folder had the
// temporary name: what the way through the temporary file leaves on disk then, the page
// numbered by the same count (the temporary file would be one of the files counted), in
// one exclusive create, one gathered write and one close. Gives false, with the folder as
// it was and nothing reported, when the name is held by an entry (in any letter case) or
// the count reaches no number up to 999; false as well when a failure comes, the page
// (once created and reported) removed again. The way through the temporary file then
// meets each of these as it always has, and names the files as it does.
bool writeDirectly(const SplitJob& job, const std::string& temporaryName,
                   const std::vector<std::string_view>& body, SplitProgress& progress,
                   files::FolderNames* names) {
  // Only a prefix either form of the program takes: its temporary name lies in the current
  // folder as a name the count can match.
  if (prefixFault(job.filePrefix) != PrefixFault::None) return false;
  const std::string pattern = setPattern(job.filePrefix);
  std::vector<std::string_view> pieces;
  pieces.reserve(2 * body.size() + 2);
  pieces.push_back("\r\n\r\n");
  for (const std::string_view text : body) {
    pieces.push_back(text);
    pieces.push_back("\r\n");
  }
  pieces.push_back(kPageTrailer);
  std::optional<files::TextOutput> out;
  try {
    // The lookup finds an entry of any kind in any letter case, a dangling link too.
    const files::ResolvedName temporary =
        files::resolveDosName(files::cleanDosName(temporaryName), true, names);
    if (temporary.directoryError != 0 || temporary.leafFound) return false;
    const int count = countOutputSet(job.filePrefix, names) +
                      (files::dosWildcardMatch(pattern, temporaryName) ? 1 : 0);
    const int page = std::max(count, 1);
    if (page > kHighestFinalPage) return false;
    const std::string name = pageName(job.filePrefix, page);
    int error = 0;
    out = files::TextOutput::createNew(name, pageWriteBuffer(headerBound(job.headerTag) + 1), error,
                                       names);
    if (!out) return false;
    writePageHeader(*out, job.headerTag, page);
    out->writeGathered(pieces);
    out->close();
    // Reported once it is written: a page that fails here is written the other way, and
    // reported there.
    progress.pageFileStarted(name);
    return true;
  } catch (const files::FatalError&) {
    if (out) out->discard();
    return false;
  } catch (...) {
    if (out) out->discard();
    throw;
  }
}

}  // namespace

void completeFinalPage(const SplitJob& job, LineStore& store, LineNumber linesRead,
                       SplitProgress& progress, files::FolderNames* names) {
  const std::string temporaryName = temporaryPageName(job.filePrefix);

  // The final page is written from the remainder's texts themselves, so its layout holds
  // whatever the lines contain; only a file that had the temporary name before is read back
  // by the line rules. An empty slot is an empty line or a line already on a regular page:
  // either way nothing is left of it to write.
  // Slots below the first one held are empty already.
  std::vector<std::string> remainder;
  const LineNumber first = store.firstHeld();
  for (LineNumber n = first == 0 ? linesRead + 1 : first; n <= linesRead; ++n) {
    if (!store.isEmpty(n)) remainder.push_back(std::move(store.slot(n)));
    store.clear(n);
  }
  const std::vector<std::string_view> body(remainder.begin(), remainder.end());
  if (writeDirectly(job, temporaryName, body, progress, names)) return;

  EarlierContent earlier;
  std::exception_ptr unreadable;  // raised once the remainder is safe on disk
  try {
    earlier = openEarlierContent(temporaryName, store, names);
  } catch (const files::FatalError&) {
    unreadable = std::current_exception();
  }

  // The remainder reaches the disk in the temporary file before anything is renamed or
  // rewritten, so a job that ends here loses none of it.
  // The buffers hold all of a short page (and a byte more, so that none fills up before
  // the page is closed).
  const std::uint64_t bodyBytes = 4 + bytesOfLines(body) + kPageTrailer.size();
  auto temporary = files::TextOutput::append(temporaryName, pageWriteBuffer(bodyBytes + 1), names);
  // Removed when it fails only if this job made it: earlier content is never lost.
  writeOrRemove(job, temporary, [&] {
    temporary.write("\r\n\r\n");
    temporary.writeLines(body);
    temporary.write(kPageTrailer);
    temporary.close();
  });
  if (unreadable) std::rethrow_exception(unreadable);

  std::string name;
  const int page = nameFinalPage(job.filePrefix, temporaryName,
                                 countOutputSet(job.filePrefix, names), name, names);

  // The temporary file renamed to this name is rewritten anew; create() below fails on
  // whatever could not be deleted, so the status here is not examined.
  (void)files::deleteFile(name, names);
  // Read again, a line of the earlier content takes at most one byte more than it did
  // (a CR alone becomes CR LF).
  std::uint64_t earlierBytes = earlier.mapped ? 2 * earlier.mapped->size() : 0;
  for (LineNumber n = 1; n <= earlier.lines; ++n) earlierBytes += store.text(n).size() + 2;
  auto out = files::TextOutput::create(
      name, pageWriteBuffer(headerBound(job.headerTag) + earlierBytes + bodyBytes + 1), names);
  writeOrRemove(job, out, [&] {
    writePageHeader(out, job.headerTag, page);
    progress.pageFileStarted(name);
    if (earlier.mapped) copyEarlierContent(*earlier.mapped, out);
    writeLines(out, store, 1, earlier.lines);
    out.write("\r\n\r\n");
    out.writeLines(body);
    out.write(kPageTrailer);
    out.close();
  });
}

}  // namespace splintra::engine
