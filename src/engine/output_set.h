#pragma once
// The output set of a prefix, as the job's one listing found it (PageSet): the plain files
// of the current directory matching prefix + "*.ASC" (page files of earlier jobs, a
// leftover temporary page, and any other file such as ABOUT.ASC for the prefix AB).

#include "engine/page_set.h"
#include "engine/split_progress.h"

namespace splintra::engine {

// True when prefix + "001.ASC" exists; only the first page file is looked at (in names, the
// folder names the set was listed into).
bool outputSetExists(const PageSet& set, files::FolderNames& names);

// Deletes every file of the set in directory order and reports each one with its name
// padded with blanks to 12 characters. A file that cannot be deleted is reported too and
// stays where it is. Names are looked up in, and their deletions told to, names.
void deleteOutputSet(const PageSet& set, SplitProgress& progress, files::FolderNames& names);

}  // namespace splintra::engine
