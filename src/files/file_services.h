#pragma once
// DOS file services over POSIX: existence test, the single wildcard directory scan (as a
// list of names, and as a count), delete, rename, and removing characters from a name.
//
// Names are DOS names carried onto Linux: cut at a NUL and to 79 characters, trailing
// blanks ignored, resolved one path component at a time without regard to ASCII case
// (an exact entry first). Statuses are DOS error numbers (error_vocabulary.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/error_vocabulary.h"

namespace splintra::files {

// DOS attribute bits for the scan's mask.
inline constexpr std::int16_t kAttrReadOnly = 1;
inline constexpr std::int16_t kAttrHidden = 2;
inline constexpr std::int16_t kAttrSystem = 4;
inline constexpr std::int16_t kAttrVolume = 8;
inline constexpr std::int16_t kAttrDirectory = 16;

// True only for a plain file that opens for reading; never blocks.
[[nodiscard]] bool fileExists(std::string_view name);

// The names one whole scan of the folder delivers, in its order and as the directory holds
// them (the scan is the DOS find-first, find-next and match-name, kept inside these
// services). Empty when the pattern is empty, its directory part is missing or nothing
// matches. A directory that cannot be listed, or whose listing fails part-way, is a fatal
// error naming the directory (FatalError): the set it holds is unknown, and nothing may be
// deleted or counted from it.
std::vector<std::string> matchingNames(std::string_view pattern, std::int16_t attributeMask = 0);

// How many names a whole scan of pattern delivers. While the names kept from the
// directory's last listing still describe it (see dos_name.h), they are counted instead of
// listing it again, each match's entry looked at as the scan looks at it; otherwise the
// directory is listed. 0 when the pattern is empty
// or its directory part is missing; fatal as matchingNames is.
[[nodiscard]] int countMatches(std::string_view pattern, std::int16_t attributeMask = 0);

[[nodiscard]] Status deleteFile(std::string_view name);
[[nodiscard]] Status renameFile(std::string_view oldName, std::string_view newName);

// Removes every character of chars from text in place; gives the new length. The text
// keeps its length: positions from the result on keep what they held. Callers cut it.
[[nodiscard]] int removeChars(std::string& text, std::string_view chars);

}  // namespace splintra::files
