#pragma once
// DOS file services over POSIX: existence test, the single wildcard directory scan (as a
// list of names, and as a count), delete, rename, and removing characters from a name.
//
// Names are DOS names carried onto Linux: cut at a NUL and to 79 characters, trailing
// blanks ignored, resolved one path component at a time without regard to ASCII case
// (an exact entry first). The scan's own services give DOS statuses (dos_status.h). A
// service given a job's folder names (folder_names.h) finds names ignoring case from them and
// tells them of what it changes; given none, it lists what it must for itself.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/error_vocabulary.h"

namespace splintra::files {

class FolderNames;  // files/folder_names.h

// DOS attribute bits for the scan's mask.
inline constexpr std::int16_t kAttrReadOnly = 1;
inline constexpr std::int16_t kAttrHidden = 2;
inline constexpr std::int16_t kAttrSystem = 4;
inline constexpr std::int16_t kAttrVolume = 8;
inline constexpr std::int16_t kAttrDirectory = 16;

// True only for a plain file that opens for reading; never blocks.
[[nodiscard]] bool fileExists(std::string_view name, FolderNames* names = nullptr);

// The names one whole scan of the folder delivers, in its order and as the directory holds
// them (the scan is the DOS find-first, find-next and match-name, kept inside these
// services). Empty when the pattern is empty, its directory part is missing or nothing
// matches. A directory that cannot be listed, or whose listing fails part-way, is a fatal
// error naming the directory (FatalError): the set it holds is unknown, and nothing may be
// deleted or counted from it.
std::vector<std::string> matchingNames(std::string_view pattern, std::int16_t attributeMask = 0,
                                       FolderNames* names = nullptr);

// How many names a whole scan of pattern delivers.
// While the names kept (in names) from the directory's last listing still describe it and hold
// every name the pattern matches (see folder_names.h), they are counted instead of listing it
// again: an entry whose type the listing gave is judged by it, only links and entries of unknown
// type are looked at, as the scan looks at them. Otherwise the directory is listed. 0 when
// the pattern is empty or its directory part is missing; fatal as matchingNames is.
[[nodiscard]] int countMatches(std::string_view pattern, std::int16_t attributeMask = 0,
                               FolderNames* names = nullptr);

// What an entry of a folder is, links followed.
enum class EntryKind {
  PlainFile,  // a regular file
  Folder,
  Special,   // a FIFO, a socket or a device
  Dangling,  // a link that leads nowhere
};

struct MatchingEntry {
  std::string name;  // as the folder holds it
  EntryKind kind;
};

// One listing of the pattern's folder, keeping only the entries whose names match the
// pattern (one component that may hold "*" and "?"): a cheap test of the pattern's
// characters before its first wildcard, ignoring case, comes before the wildcard match,
// and each name is matched once. The entries come in the order the folder gives them,
// each with its kind as the listing's type tells it (only links and entries of unknown
// type are looked at). The folder is listed through names' FolderListing, and names take these
// entries as the folder's names for every name the pattern matches (the job's own listing of
// its locked folder), so that lookups of such names, and countMatches of the same pattern,
// need no listing of their own. Empty when the pattern is empty or its directory part is
// missing; fatal as matchingNames is.
std::vector<MatchingEntry> listMatchingEntries(std::string_view pattern, FolderNames& names);

// One listing of the current folder, open for reading as folderFd (the folder lock's
// descriptor serves, read here from its start: nothing may have read it before; -1: opened
// here), keeping only the entries for which wanted(prefix, name) is true, of any name the
// host allows, in the order the folder gives them, each with its kind as listMatchingEntries
// gives it. Each name is first tested for beginning with `prefix` (ignoring ASCII case), by
// its first bytes where the listing holds it: only a name that does has its length found,
// and one shorter than `shortest` is passed over before wanted is asked. Nothing is copied
// or allocated for a name passed over, and nothing is kept for later lookups. Fatal when the
// folder cannot be listed.
std::vector<MatchingEntry> listCurrentFolderWhere(int folderFd, std::string_view prefix,
                                                  std::size_t shortest,
                                                  bool (*wanted)(std::string_view prefix,
                                                                 std::string_view name));

// Which file a name leads to: its device and inode.
struct FileKey {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileKey&) const = default;
};

// The file a name leads to, links followed; none when there is no such file.
std::optional<FileKey> identifyFile(std::string_view name, FolderNames* names = nullptr);
// The file open as fd; none when it cannot be looked at.
std::optional<FileKey> identifyOpenFile(int fd);

// True for a file of that name that is no link and whose owner's write bit is off: one
// deleteFile refuses to delete.
[[nodiscard]] bool isReadOnlyFile(std::string_view name);

// True when the folder holds no entry of that name, a dangling link included.
[[nodiscard]] bool noEntryNamed(std::string_view name, FolderNames* names = nullptr);

// The names of the entries of a host folder that equal name without regard to ASCII
// case, sorted; lists the folder. Empty when it cannot be listed.
std::vector<std::string> namesIgnoringCase(const std::string& folder, std::string_view name);

// Deletes a file. Refused (EISDIR, EACCES) for a directory and for a read-only file, as
// DOS refuses them whoever asks; ENOENT when there is no such file.
[[nodiscard]] process::FileOutcome deleteFile(std::string_view name, FolderNames* names = nullptr);
// Renames a file, never over another: a new name taken in any letter case (the old name's
// own included) is EEXIST, and nothing changes. Any other failure carries its own errno.
[[nodiscard]] process::FileOutcome renameFile(std::string_view oldName, std::string_view newName,
                                              FolderNames* names = nullptr);

// Removes every character of chars from text in place; gives the new length. The text
// keeps its length: positions from the result on keep what they held. Callers cut it.
[[nodiscard]] int removeChars(std::string& text, std::string_view chars);

}  // namespace splintra::files
