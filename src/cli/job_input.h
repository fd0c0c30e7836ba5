#pragma once
// The command line's input: FILE opened where the command was started (found without regard
// to letter case where the host has no such name), or standard input.

#include <string>

#include "files/file_services.h"
#include "files/unique_fd.h"

namespace splintra::cli {

// The input of the job, opened where the command was started.
struct Input {
  int fd = -1;            // opened or standard input; never closed by hand
  files::UniqueFd owned;  // the descriptor opened here (standard input stays open)
  bool stream = false;    // a pipe, a terminal or a device: read once into an unnamed file
  files::FileKey key;     // which file fd is, for a file that is not read as a stream
  std::string path;       // the path opened (empty for standard input)
  std::string shownName;  // as on disk, or as typed
  // The input as the engine names it in the job's messages: the absolute path opened, or
  // for standard input its shown name. No page is so named (a page's name is relative to
  // the folder it is written in).
  const std::string& jobName() const { return path.empty() ? shownName : path; }
  void own(int descriptor) {
    owned.reset(descriptor);
    fd = descriptor;
  }
};

// Opens FILE: the name as the host gives it first, else found without regard to letter
// case as the form finds it (any length); startFolder is the current folder's path, which
// makes a relative FILE's path absolute. Gives 0 or an exit status after a message.
int openInput(const std::string& file, const std::string& startFolder, Input& input);

// After a wait for the folder lock: FILE is opened again when its path now names another
// file than the one opened (replaced while the job waited), so that the job splits the
// file the path names when it begins; one removed meanwhile is split as it was opened.
// FILE is taken from startFolder, where the command was started. Gives 0 or an exit status
// after a message.
int openAgainIfReplaced(const std::string& file, const std::string& startFolder, Input& input);

}  // namespace splintra::cli
