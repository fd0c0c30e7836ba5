#pragma once
// Renaming that never replaces an existing entry.

#include <string>

namespace splintra::files {

// Moves oldPath to newPath unless newPath exists (EEXIST then). Uses the file system's
// own no-replace rename where it offers one, else renameByLink. Gives 0 or an errno.
[[nodiscard]] int renameNoReplace(const std::string& oldPath, const std::string& newPath);

// For file systems without the no-replace rename: a hard link then unlink of the old
// name (the link cannot replace either); what cannot be linked (a directory, a file
// system without hard links) is renamed after a check that the new name is free.
[[nodiscard]] int renameByLink(const std::string& oldPath, const std::string& newPath);

}  // namespace splintra::files
