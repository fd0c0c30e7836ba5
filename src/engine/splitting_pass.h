#pragma once
// The splitting pass, over the examined text when there is one: line n is taken by reading
// it (or, on a plain page of a mapped input, the page is taken whole as the stretch it is);
// each 60th line finishes a page, put together in a buffer of its own, checked against the
// examination's digest and only then written; at the end the lines after the last page are
// kept in the store and checked, and the input's size is checked.

#include <optional>

#include "engine/examined_text.h"
#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "engine/split_job.h"
#include "engine/split_progress.h"

namespace splintra::files {
class FolderNames;  // files/folder_names.h
}  // namespace splintra::files

namespace splintra::engine {

// Reads the lines and writes the pages (see splitInput); gives the number of lines read and
// sets *grew when the input had grown by the end, the lines counted intact. The pages are
// created with the lookups of names.
[[nodiscard]] LineNumber runSplittingPass(const SplitJob& job, LineNumber lineCount,
                                          std::optional<ExaminedText> examined, bool* grew,
                                          LineStore& store, SplitProgress& progress,
                                          files::FolderNames& names);

}  // namespace splintra::engine
