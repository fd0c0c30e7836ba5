#pragma once
// The names text files are opened and created under: a name cleaned and resolved by the DOS
// rules (failures raised as FatalError naming the file), the name shown for a file found,
// and the checks that an opened descriptor is a plain file.

#include <sys/stat.h>

#include <string>

namespace splintra::files {

class FolderNames;    // files/folder_names.h
struct ResolvedName;  // files/dos_name.h

// Resolves a cleaned name (names found ignoring case from names, when given); raises for an
// empty name or a missing directory part.
ResolvedName resolveOrRaise(const std::string& name, FolderNames* names = nullptr);

// The name of an entry that was found, as it is on disk: the directories and the leaf as the
// lookup found them. A name given in another form than the lookup composes (doubled
// separators, say) is shown as given.
std::string shownName(const ResolvedName& resolved, const std::string& given);

// Makes a descriptor opened with O_NONBLOCK (so that opening a FIFO or device never waits)
// blocking again, and makes sure it is a regular file ("Permission denied" else); gives its
// status.
struct stat settleRegularFile(int fd, const std::string& name);

// Read-only is the owner's write bit.
bool isReadOnly(const struct stat& st);

}  // namespace splintra::files
