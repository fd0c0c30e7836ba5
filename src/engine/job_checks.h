#pragma once
// The rules a job's prefix and tag must keep, shared by the form and the command line:
// the page files stay in the folder they are written to, under the prefix's own names,
// and never on top of the job's input.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/page_set.h"
#include "files/file_services.h"

namespace splintra::engine {

inline constexpr std::size_t kPrefixLength = 5;
inline constexpr std::size_t kTagLength = 30;

enum class PrefixFault {
  None,
  Empty,
  TooLong,
  // A blank anywhere: the final page's name loses it, so the set would split in two.
  Blank,
  // A character no DOS file name may hold (/ \ : * ? . " < > | + , ; = [ ]): it would lead
  // the page files out of the folder or widen the pattern of the output set.
  UnsafeCharacter,
  // A control character or a code above 126: nothing the prefix field takes.
  NotTyped,
};

PrefixFault prefixFault(std::string_view prefix);

// False when the prefix holds a blank or an unsafe character (whatever its length); the
// form's field never takes the characters of NotTyped.
bool prefixIsSafe(std::string_view prefix);

// True when the tag has at most 30 characters, each one the tag field takes (codes 32 to
// 126: letters, digits, the blank and the other printable ASCII characters).
bool tagIsValid(std::string_view tag);

// True when the input file is itself one of the set's plain files: the same file, also
// when reached through another name or a link. Deleting or writing that set would then
// destroy the input.
bool inputInOutputSet(std::string_view inputPath, const PageSet& set);
// The same for the input known as the file it is (an open one's, from its descriptor).
bool inputInOutputSet(const files::FileKey& input, const PageSet& set);
// The same for a set given by the names of its plain files.
bool inputInOutputSet(const files::FileKey& input, const std::vector<std::string>& members);

}  // namespace splintra::engine
