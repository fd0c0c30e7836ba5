#pragma once
// One job of the split engine: the three values the operator typed into the form.

#include <string>

namespace splintra::engine {

struct SplitJob {
  // Path of the input text file, upper-cased; a bare name is taken in the current directory.
  std::string inputPath;
  // First part of every page file name, upper-cased, 1 to 5 characters.
  std::string filePrefix;
  // Text centred on the header line of every page, case kept; may be empty.
  std::string headerTag;
};

}  // namespace splintra::engine
