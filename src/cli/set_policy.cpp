/*
 * Settles what a job does about page files already in its folder, and lists or carries out the
 * result. refuseExistingSet stops a job that lacks --yes, planJob fills the JobPlan from the line
 * count, and printPlan, deleteMembers and printPageNames work from that plan, so it must have been
 * filled with success first. Files are reached by their bare names in the working directory, while
 * messages and listings show them through shownPath.
 */
#include "cli/set_policy.h"

#include <algorithm>
#include <cerrno>

#include "cli/command_line.h"
#include "engine/grouped_number.h"
#include "engine/page_set.h"
#include "files/file_services.h"
#include "files/printable_name.h"
#include "process/error_vocabulary.h"
#include "process/standard_streams.h"

namespace splintra::cli {
namespace {

// Members named in a message before the rest is only counted.
constexpr std::size_t kNamedMembers = 5;

// Standard output is written a piece of about this size at a time: a set of many pages is
// named without holding every name in memory.
constexpr std::size_t kOutputPiece = 64 * 1024;

std::string kindText(files::EntryKind kind) {
  switch (kind) {
    case files::EntryKind::Folder:
      return "a folder";
    case files::EntryKind::Special:
      return "not a plain file";
    case files::EntryKind::Dangling:
      return "a link that leads nowhere";
    case files::EntryKind::PlainFile:
      break;
  }
  return "a plain file";
}

std::string lineRange(engine::LineNumber first, engine::LineNumber last) {
  const auto number = [](engine::LineNumber n) {
    return engine::groupedNumber(static_cast<std::uint64_t>(n));
  };
  if (last < first) return "no lines";
  if (first == last) return "line " + number(first);
  return "lines " + number(first) + " to " + number(last);
}

// A name of the job's folder as a message shows it.
std::string named(const Options& options, std::string_view name) {
  return files::printableName(shownPath(options, name));
}

}  // namespace

// With the directory "out", "ABC001.ASC" becomes "out/ABC001.ASC"; "out/" gets no second slash. An
// absolute name stays as it is. An empty name is allowed and gives the folder part alone, which
// printPageNames relies on.
std::string shownPath(const Options& options, std::string_view name) {
  if (options.directory.empty() || (!name.empty() && name.front() == '/')) {
    return std::string(name);
  }
  std::string path = options.directory;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string countOf(std::uint64_t count, std::string_view one, std::string_view many) {
  std::string digits = engine::groupedNumber(count);
  const std::string_view noun = count == 1 ? one : many;
  if (noun.empty()) return digits;
  return digits + " " + std::string(noun);
}

std::string JobPlan::pageName(int page) const {
  return engine::numberedPageName(prefix, page, width);
}

int refuseExistingSet(const Options& options, const engine::NumberedSet& set) {
  const std::vector<std::string> members = set.members();
  if (options.yes || members.empty()) return kWritten;
  std::string listed;
  for (std::size_t i = 0; i < members.size() && i < kNamedMembers; ++i) {
    if (i != 0) listed += ", ";
    listed += named(options, members[i]);
  }
  // With 7 members, five are named and the text ends in " and 2 more".
  if (members.size() > kNamedMembers) {
    listed += " and " + countOf(members.size() - kNamedMembers, "more", "more");
  }
  // A dry run lists every member, not just the first five, and still goes on to the message and
  // kSetExists unless the listing cannot be written.
  if (options.dryRun) {
    std::string out;
    for (const std::string& member : members) out += "member " + named(options, member) + "\n";
    out += "stop with status 3 (--yes deletes the members first)\n";
    if (!process::printOutput(out)) return kFileError;
  }
  process::printMessage(named(options, engine::numberedSetName(set.prefix())) + " matches " +
                        countOf(members.size(), "file", "files") + " (" + listed +
                        "); --yes deletes " + (members.size() == 1 ? "it" : "them") + " first");
  return kSetExists;
}

// The plan is filled step by step, so after a failure it is incomplete and must not be used.
int planJob(const Options& options, const engine::NumberedSet& set, engine::LineNumber lines,
            JobPlan& plan) {
  plan.prefix = set.prefix();
  plan.lines = lines;
  // The final page comes on top of the regular ones, so even a text without lines gives at least
  // one page.
  plan.pages = engine::regularPages(lines) + 1;
  plan.width = engine::pageNumberWidth(plan.pages);
  // Every name the job writes under must be free for a plain file: a folder, a pipe or a
  // dangling link there would turn the page numbers aside.
  if (const files::MatchingEntry* entry = set.blockingEntry(plan.pages, plan.width)) {
    process::printMessage(named(options, entry->name) + " is " + kindText(entry->kind) +
                          ", and the job writes a page file of that name");
    return kFileError;
  }
  plan.deletions = options.yes ? set.members() : std::vector<std::string>{};
  // Every member is looked at before any is deleted.
  for (const std::string& member : plan.deletions) {
    if (files::isReadOnlyFile(member)) {
      process::printMessage("cannot delete " + named(options, member) + ": the file is read-only");
      return kFileError;
    }
  }
  return kWritten;
}

int printPlan(const Options& options, const JobPlan& plan) {
  std::string out;
  for (const std::string& name : plan.deletions) out += "delete " + named(options, name) + "\n";
  for (int page = 1; page <= plan.pages; ++page) {
    const engine::LineNumber first = engine::firstLineOfPage(page);
    // The final page may be short, so its range ends at the job's last line, not where a full page
    // would end.
    const engine::LineNumber last = page < plan.pages ? engine::lastLineOfPage(page) : plan.lines;
    out += "write " + named(options, plan.pageName(page)) + ": " + lineRange(first, last) + "\n";
    if (out.size() >= kOutputPiece) {
      if (!process::printOutput(out)) return kFileError;
      out.clear();
    }
  }
  return process::printOutput(out) ? kWritten : kFileError;
}

bool printPageNames(const Options& options, const JobPlan& plan) {
  // Every page is in the one folder: its part of the path is put together once.
  const std::string folder = shownPath(options, "");
  // The 5 is the four characters of ".ASC" and the line feed: without a folder, prefix "ABC" and
  // width 3 give 3 + 3 + 5 = 11 bytes, the length of "ABC001.ASC" and its line end.
  const std::size_t nameSize =
      folder.size() + plan.prefix.size() + static_cast<std::size_t>(plan.width) + 5;
  std::string out;
  // A short list gets just the room it needs. A long one is capped at a piece plus one name, since
  // the size is tested after a name is added.
  out.reserve(std::min(nameSize * static_cast<std::size_t>(plan.pages), kOutputPiece + nameSize));
  for (int page = 1; page <= plan.pages; ++page) {
    out += folder;
    out += plan.pageName(page);
    out += '\n';
    if (out.size() >= kOutputPiece) {
      if (!process::printOutput(out)) return false;
      out.clear();
    }
  }
  return process::printOutput(out);
}

// Stops at the first file that cannot be deleted; those deleted before it stay deleted. With
// options.quiet the deletions go unreported, but a failure is still told.
int deleteMembers(const Options& options, const JobPlan& plan) {
  for (const std::string& name : plan.deletions) {
    const process::FileOutcome outcome = files::deleteFile(name);
    if (outcome.errorNumber() == ENOENT) continue;  // gone already: nothing to say
    if (!outcome.ok()) {
      process::printMessage("cannot delete " + named(options, name) + ": " + outcome.words());
      return kFileError;
    }
    if (!options.quiet) process::printMessage("deleted " + named(options, name));
  }
  return kWritten;
}

}  // namespace splintra::cli
