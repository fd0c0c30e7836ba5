#include "engine/job_checks.h"

#include <sys/stat.h>

#include <string>

#include "files/dos_name.h"
#include "files/file_services.h"

namespace splintra::engine {

namespace {

constexpr std::string_view kForbidden = "/\\:*?.\"<>|+,;=[]";

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// The file a DOS name leads to, links followed; false when there is none.
bool identify(std::string_view name, FileIdentity& identity) {
  const files::ResolvedName resolved = files::resolveDosName(files::cleanDosName(name));
  if (resolved.directoryError != 0 || !resolved.leafFound) return false;
  struct stat info {};
  if (::stat(resolved.path().c_str(), &info) != 0) return false;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  return true;
}

}  // namespace

PrefixFault prefixFault(std::string_view prefix) {
  if (prefix.empty()) return PrefixFault::Empty;
  if (prefix.find(' ') != std::string_view::npos) return PrefixFault::Blank;
  if (prefix.find_first_of(kForbidden) != std::string_view::npos) {
    return PrefixFault::UnsafeCharacter;
  }
  for (const char c : prefix) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code > 126) return PrefixFault::NotTyped;
  }
  if (prefix.size() > kPrefixLength) return PrefixFault::TooLong;
  return PrefixFault::None;
}

bool prefixIsSafe(std::string_view prefix) {
  return prefix.find(' ') == std::string_view::npos &&
         prefix.find_first_of(kForbidden) == std::string_view::npos;
}

bool tagIsValid(std::string_view tag) {
  if (tag.size() > kTagLength) return false;
  for (const char c : tag) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code > 126) return false;
  }
  return true;
}

bool inputInOutputSet(std::string_view inputPath, std::string_view prefix) {
  FileIdentity input;
  if (!identify(inputPath, input)) return false;
  for (const std::string& name : files::matchingNames(std::string(prefix) + "*.ASC")) {
    FileIdentity member;
    if (identify(name, member) && member.device == input.device && member.inode == input.inode) {
      return true;
    }
  }
  return false;
}

}  // namespace splintra::engine
