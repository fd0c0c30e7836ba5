#pragma once
// The last page of a job. The remainder the splitting pass left in the store is appended to
// the temporary page file prefix + "068.ASC" (after whatever a file of that name already
// held); the files of the output set prefix*.ASC are counted, and their number N is the
// final page's number. The temporary file takes the name of page N and is written anew
// under the header of page N: the header block, the lines of the file that had the
// temporary name before the job (if one did; they are read by the line rules before the
// remainder is appended), two empty lines, every non-empty remainder line exactly as it
// was read, and three empty lines. The remainder is on disk in the temporary file before
// anything is renamed or rewritten.
//
// The final page never takes over a name another file holds: when page N's name is taken,
// the final page takes the lowest free number above N (with N = 0 counted as 1) and carries
// that number in its header. No file but the job's own final page is read back, deleted or
// rewritten. When no number up to 999 is free, FatalError (PermissionDenied) names the
// temporary file, which stays on disk with every line.
//
// When the folder holds no entry with the temporary name (the usual case), what that leaves
// on disk is written straight away: N counted with the temporary file as one of the set, and
// page N created exclusively under its name and written in one gathered write, with no
// temporary file. Where that cannot be done as it stands (page N's name held by an entry in
// any letter case, no N up to 999, a failure to create or write it) nothing of it is left,
// and the job takes the way through the temporary file above, which meets the same case as
// it always has.

#include <string>
#include <string_view>

#include "engine/line_store.h"
#include "engine/page_set.h"
#include "engine/split_job.h"
#include "engine/split_progress.h"

namespace splintra::files {
class FolderNames;  // files/folder_names.h
}  // namespace splintra::files

namespace splintra::engine {

// Writes the final page from slots 1 to linesRead (the result of splitInput). Its names are
// looked up, and the set counted, in names, the job's folder names: from what the job listed
// when it began (PageSet::list) or its splitting pass listed, as its own changes since have
// left them, while they serve; else (and without names) the folder is listed.
void completeFinalPage(const SplitJob& job, LineStore& store, LineNumber linesRead,
                       SplitProgress& progress, files::FolderNames* names);

}  // namespace splintra::engine
