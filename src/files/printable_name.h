#pragma once
// A file name as a message shows it. A name of printable UTF-8 is shown as it is; one that
// holds a control character (C0, DEL or C1) or is not valid UTF-8 is quoted the way a shell
// reads it back, $'...', with escapes: \n, \t, \e and the like, \xHH for any other such
// byte, \\ and \' for the two characters the quotes need escaped. So a name can neither
// break a message into two lines nor send a sequence to the terminal.

#include <string>
#include <string_view>

namespace splintra::files {

std::string printableName(std::string_view name);

}  // namespace splintra::files
