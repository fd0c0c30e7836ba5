#pragma once
// The command line's two ways of reading a set back: --check, which tells whether the set of
// a prefix is whole and changes nothing, and --join, which writes the text the set holds to
// standard output (see engine/set_reading.h for what makes a set whole).
//
//   --check   one line on standard output for a whole set, such as
//             "ABC: 67 pages, 4,019 lines, tag "Quarterly": complete"; otherwise each
//             problem on standard error, "splintra: ABC004.ASC: missing".
//   --join    each page's body lines in page order, each ended by LF (--crlf: CR LF). A set
//             that is not whole is refused with the messages of --check and nothing is left
//             written: the output stops before the page where the first problem shows, and
//             what had gone to a regular file is taken back; through a pipe, what went before
//             that page has gone. --force writes what there is and names every problem.

#include "cli/options.h"

namespace splintra::cli {

// The status of a set that is not whole (missing, damaged or mixed pages, or no page).
inline constexpr int kSetNotWhole = 5;

// Runs --check or --join; gives the exit status.
int runSetMode(const Options& options);

}  // namespace splintra::cli
