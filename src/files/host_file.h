#pragma once
// Files and folders by their host names, for the command line, which takes its input and
// its folder as the shell gives them: opening for reading, what kind of file a descriptor
// is, entering a folder and finding whether it may be written. Errors are errno values.

#include <string>

#include "files/file_services.h"
#include "files/unique_fd.h"

namespace splintra::files {

enum class FileKind { Regular, Folder, Fifo, Socket, Other };

// Opens path for reading. Without waiting (O_NONBLOCK), a FIFO or device answers at once;
// waiting is the ordinary open, which waits for a named pipe's writer. On failure the
// descriptor is empty and error is set.
UniqueFd openForReading(const std::string& path, bool waiting, int& error);

// The kind of the file behind fd, and which file it is when key is given; 0 or the errno
// of the look.
int kindOf(int fd, FileKind& kind, FileKey* key = nullptr);
// The kind of the file at path, links followed; Other when it cannot be looked at.
FileKind kindAt(const std::string& path);

// Makes a descriptor opened without waiting block on its reads again.
void makeBlocking(int fd);
// For a named pipe opened for reading without waiting: waits until a writer has come and
// written or gone, so that a read does not find the pipe empty before any writer came.
// Gives 0 or the errno of the wait.
int waitForWriter(int fd);

// Makes folder the current one; 0 or errno.
int enterFolder(const std::string& folder);
// The part of path up to its first folder that does not exist, as written ("out" of
// "out/a/b"); path itself when each part before the last exists (or cannot be told).
std::string firstMissingFolder(const std::string& path);
// 0 when files may be made in the current folder, else the errno that says why not.
int currentFolderWritable();
// The current folder's path, or "." when it cannot be told.
std::string currentFolderPath();

}  // namespace splintra::files
