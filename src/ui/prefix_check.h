#pragma once
// Checks that keep a job's page files where they belong: in the current directory, under
// the prefix's own names, and never on top of the job's input.

#include <string_view>

namespace splintra::ui {

// False when the prefix holds a character no DOS file name may hold
// (/ \ : * ? . " < > | + , ; = [ ]): such a prefix would lead the page files out of the
// current directory or widen the pattern of the output set. Blanks are allowed.
bool prefixIsSafe(std::string_view prefix);

// True when the input file is itself one of the files the scan of prefix + "*.ASC"
// delivers: the same file, also when reached through another name or a link. Deleting
// or writing that set would then destroy the input.
bool inputInOutputSet(std::string_view inputPath, std::string_view prefix);

}  // namespace splintra::ui
