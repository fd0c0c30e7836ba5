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

// What may be wrong with a tag given on the command line. A tag is UTF-8 with no control
// character, at most 30 columns wide as a terminal shows it (see display_width.h); a tag of
// the form's characters (codes 32 to 126) takes a column per character.
enum class TagFault { None, NotUtf8, ControlCharacter, TooWide };

TagFault tagFault(std::string_view tag);

// True when the input file is itself one of the set's plain files: the same file, also
// when reached through another name or a link. Deleting or writing that set would then
// destroy the input.
bool inputInOutputSet(std::string_view inputPath, const PageSet& set);
// The same for the input known as the file it is (an open one's, from its descriptor).
bool inputInOutputSet(const files::FileKey& input, const PageSet& set);
// The same for a set given by the names of its plain files.
bool inputInOutputSet(const files::FileKey& input, const std::vector<std::string>& members);

}  // namespace splintra::engine
