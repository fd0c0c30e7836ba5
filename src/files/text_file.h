#pragma once
// Sequential text files: the platform's open-for-reading, create, append, write and close,
// under the DOS name rules of the file services (text_input.h, text_output.h).

#include "files/text_input.h"
#include "files/text_output.h"
