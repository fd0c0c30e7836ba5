#pragma once
// One job of the split engine: the three values the operator typed into the form.

#include <cstdint>
#include <string>

#include "engine/line_rules.h"
#include "files/input_lease.h"

namespace splintra::engine {

struct SplitJob {
  // Path of the input text file, upper-cased; a bare name is taken in the current directory.
  std::string inputPath;
  // First part of every page file name, upper-cased, 1 to 5 characters.
  std::string filePrefix;
  // Text centred on the header line of every page, case kept; may be empty.
  std::string headerTag;
  // The rules the input is cut into lines by: Dos for the screen program.
  LineRules lineRules = LineRules::Dos;
  // When 0 or more: the input, already open for reading (the command line's), which the
  // passes read instead of opening inputPath; inputPath then only names it in messages.
  // The descriptor stays open, and its owner's, for as long as the job runs.
  int inputDescriptor = -1;
  // The command line's own form. Unlimited: the examination refuses no number of lines.
  bool unlimited = false;
  // Above 0: every page's name is the prefix, the page number in this many digits (with
  // leading zeros) and ".ASC", and is created as a new file without a lookup of the folder's
  // names (the job listed its locked folder and knows no entry holds any of them). 0: the
  // screen program's names (pageName), created as it creates them.
  int pageNumberWidth = 0;
  // When set, a page file that fails to be written (a full disk, the file-size limit, a
  // device error) is removed before the failure is raised, so that no page cut short is
  // left under a page's name. Off for the screen program, which keeps what reached the disk.
  bool removeFailedPage = false;
  // The shortest mapped input the examination takes a read lease on (a shorter one has
  // every page checked instead, which costs it less).
  std::uint64_t leastLeasedInput = files::kLeastLeasedInput;
};

}  // namespace splintra::engine
