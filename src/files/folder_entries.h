#pragma once
// The entries of the current folder that a caller picks by name, each with its kind, from one
// listing. For readers of a set whose names no DOS pattern can describe (a page number of any
// width), where the wildcard scan would pass over names longer than 8 + 3 characters.

#include <functional>
#include <string_view>

#include "files/file_services.h"

namespace splintra::files {

// Hands each entry whose name wanted takes to take, in the folder's order, with its kind as
// the listing's type tells it (links and entries of unknown type are looked at, links
// followed); nothing is kept here, so a folder of any size costs no memory. A folder that
// cannot be listed, or whose listing fails part-way, raises FatalError naming "." (the caller
// names the folder as the user knows it).
void listCurrentFolder(const std::function<bool(std::string_view name)>& wanted,
                       const std::function<void(std::string_view name, EntryKind kind)>& take);

}  // namespace splintra::files
