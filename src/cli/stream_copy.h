#pragma once
// A stream (a pipe, a terminal, a device) read once into an unnamed file, so that the job
// reads it twice as it reads a file, with the input rules applied while it arrives.

#include <string>

#include "cli/job_input.h"
#include "cli/job_progress.h"
#include "engine/line_rules.h"
#include "files/unnamed_file.h"

namespace splintra::cli {

// Reads a stream into an unnamed file in the current folder. The input rules apply while
// it arrives: once enough line ends have come to make 4,020 lines possible, or 64 KiB
// (enough for a line that is too long), what has arrived is examined, again each time the
// text has doubled; the reading stops at the first examination that finds a line too long
// that has ended or (under --dos) reaches line 4,020. What has arrived only grows, so
// neither verdict can change. Without --dos a stream of any length is read to its end. A
// line too long that has not ended yet is read on to its end (at most kLongLineReadOn), so
// that its length is told. Under the Linux rules the first NUL stops the reading: the
// stream is binary. A failure to keep what arrives names the folder it is kept in, shown
// as folder.
int readStream(Input& input, engine::LineRules rules, const std::string& folder,
               files::UnnamedFile& copy, bool& tooLarge, JobProgress& progress);

}  // namespace splintra::cli
