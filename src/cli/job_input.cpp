#include "cli/job_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/failure_line.h"
#include "files/dos_name.h"
#include "files/host_file.h"
#include "files/printable_name.h"

namespace splintra::cli {

namespace {

// The message of an input that did not open. A socket opens as nothing can: it is said so,
// rather than the "no such device" the open gives.
int failToOpen(int error, const std::string& path, const std::string& shownName) {
  if (error == ENXIO && files::kindAt(path) == files::FileKind::Socket) {
    return fail(files::printableName(shownName) + ": Not a regular file");
  }
  return failWithErrno(error, shownName);
}

// Without an exact match, FILE is taken only when a single name of its folder matches it
// without regard to case; gives 0, or 1 after naming them all.
int refuseAmbiguousName(const std::string& file, const files::ResolvedName& resolved) {
  const std::vector<std::string> names =
      files::namesIgnoringCase(resolved.directory, resolved.requestedLeaf);
  if (names.size() < 2) return 0;
  std::string listed;
  for (const std::string& name : names) {
    listed += (listed.empty() ? "" : ", ") + files::printableName(name);
  }
  return fail(files::printableName(file) +
              ": more than one file matches without regard to case: " + listed);
}

// A folder part of FILE that is not on disk as given is taken only when a single folder
// matches it without regard to case; gives 0, or 1 after naming them all.
int refuseAmbiguousFolder(const std::string& file) {
  const std::vector<std::string> folders = files::ambiguousFolderPart(file);
  if (folders.empty()) return 0;
  std::string listed;
  for (const std::string& folder : folders) {
    listed += (listed.empty() ? "" : ", ") + files::printableName(folder);
  }
  return fail(files::printableName(file) +
              ": more than one folder matches without regard to case: " + listed);
}

}  // namespace

int openInput(const std::string& file, const std::string& startFolder, Input& input) {
  std::string opened;  // the path opened, when not standard input
  if (file == "-") {
    input.fd = STDIN_FILENO;
    input.stream = true;
    input.shownName = "standard input";
  } else {
    input.shownName = file;
    opened = file;
    int error = 0;
    files::UniqueFd fd = files::openForReading(file, /*waiting=*/false, error);
    if (!fd && (error == ENOENT || error == ENOTDIR)) {
      if (const int status = refuseAmbiguousFolder(file); status != 0) return status;
      const files::ResolvedName resolved = files::resolveDosName(file);
      if (resolved.directoryError == 0 && resolved.leafFound) {
        if (const int status = refuseAmbiguousName(file, resolved); status != 0) return status;
        const std::string found = resolved.path();
        opened = found;
        fd = files::openForReading(found, /*waiting=*/false, error);
        // As the folder holds it; a bare name stays bare.
        input.shownName = found;
        while (input.shownName.rfind("./", 0) == 0) input.shownName.erase(0, 2);
        if (file.rfind("./", 0) == 0) input.shownName = "./" + input.shownName;
      } else if (resolved.directoryError != 0) {
        error = ENOTDIR;
      }
    }
    if (!fd) return failToOpen(error, opened, input.shownName);
    input.own(fd.release());
  }
  // Absolute: the job may go to another folder (-C) before the path is looked at again.
  input.path = opened.empty() || opened.front() == '/' ? opened : startFolder + "/" + opened;
  files::FileKind kind = files::FileKind::Other;
  const int error = files::kindOf(input.fd, kind, &input.key);
  if (error != 0) return failWithErrno(error, input.shownName);
  if (kind == files::FileKind::Folder)
    return failNaming("Not a file but a folder", input.shownName);
  if (kind != files::FileKind::Regular) {
    input.stream = true;
    // Reading a pipe or device blocks as usual.
    files::makeBlocking(input.fd);
    // A named pipe (or a shell's <(...)) is read from the descriptor opened above, which
    // its writer may already be writing to; its first read waits until a writer has come,
    // so that it does not find the pipe empty before then.
    if (kind == files::FileKind::Fifo && input.owned) {
      if (const int waited = files::waitForWriter(input.fd); waited != 0) {
        return failWithErrno(waited, input.shownName);
      }
    }
  }
  return 0;
}

int openAgainIfReplaced(const std::string& file, const std::string& startFolder, Input& input) {
  if (input.stream || input.path.empty()) return 0;
  // Nothing there now (removed meanwhile): the file opened is still the job's input.
  struct stat now {};
  if (::stat(input.path.c_str(), &now) != 0 ||
      files::FileKey{now.st_dev, now.st_ino} == input.key) {
    return 0;
  }
  Input fresh;
  fresh.shownName = input.shownName;
  const std::string where = file.front() == '/' ? file : startFolder + "/" + file;
  if (const int status = openInput(where, startFolder, fresh); status != 0) return status;
  if (fresh.stream) {
    return fail(files::printableName(input.shownName) +
                ": replaced while the job waited by a file that is not a regular file");
  }
  input.owned = std::move(fresh.owned);
  input.fd = fresh.fd;
  input.key = fresh.key;
  input.path = std::move(fresh.path);
  return 0;
}

}  // namespace splintra::cli
