#include "cli/folder_room.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "engine/grouped_number.h"
#include "files/printable_name.h"
#include "process/standard_streams.h"

namespace splintra::cli {
namespace {

// The least a page takes beside its lines: the empty line, the header line (blanks to
// column 70, "Page " and at least one digit), the empty line after it, each with its CR LF,
// and the three empty lines of the trailer.
constexpr std::uint64_t kLeastPageFrame = 2 + (69 + 5 + 1 + 2) + 2 + 6;

std::string grouped(std::uint64_t n) {
  return engine::groupedNumber(n);
}

}  // namespace

std::uint64_t leastPageBytes(const JobPlan& plan, std::uint64_t bodyBytes) {
  return bodyBytes + static_cast<std::uint64_t>(plan.pages) * kLeastPageFrame + 4;
}

int checkFolderRoom(const JobPlan& plan, std::uint64_t bodyBytes, const std::string& shownFolder) {
  struct statvfs room {};
  if (::statvfs(".", &room) != 0) return 0;  // nothing known: the pages find out
  // Root may use what the file system keeps back from others; who runs the job is asked
  // only when what others may use falls short.
  int rootKnown = -1;
  const auto root = [&rootKnown] {
    if (rootKnown < 0) rootKnown = ::geteuid() == 0 ? 1 : 0;
    return rootKnown == 1;
  };
  std::uint64_t freedBytes = 0;
  for (const std::string& name : plan.deletions) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      freedBytes += static_cast<std::uint64_t>(st.st_blocks) * 512;
    }
  }
  const auto pages = static_cast<std::uint64_t>(plan.pages);
  // A file system that counts no entries (f_files 0) has no such limit to tell of.
  if (room.f_files > 0) {
    std::uint64_t freeEntries = static_cast<std::uint64_t>(room.f_favail) + plan.deletions.size();
    if (pages > freeEntries && root()) {
      freeEntries = static_cast<std::uint64_t>(room.f_ffree) + plan.deletions.size();
    }
    if (pages > freeEntries) {
      process::printMessage(
          "not enough room in " + files::printableName(shownFolder) + ": the job writes " +
          grouped(pages) + (pages == 1 ? " page file" : " page files") + ", and it has room for " +
          grouped(freeEntries) + (freeEntries == 1 ? " more file" : " more files"));
      return 1;
    }
  }
  const std::uint64_t least = leastPageBytes(plan, bodyBytes);
  std::uint64_t freeBytes = room.f_bavail * room.f_frsize + freedBytes;
  if (least > freeBytes && root()) freeBytes = room.f_bfree * room.f_frsize + freedBytes;
  if (room.f_blocks > 0 && least > freeBytes) {
    process::printMessage("not enough room in " + files::printableName(shownFolder) +
                          ": the page files take at least " + grouped(least) +
                          " bytes, and it has " + grouped(freeBytes) + " bytes free");
    return 1;
  }
  return 0;
}

}  // namespace splintra::cli
