/*
 * Keeps one directory's names in a single text block, found through a hash table with linear
 * probing. A listing runs begin, list for each entry, then finish, which builds the table; take
 * does that whole run itself. Afterwards find answers lookups, add and remove follow changes made
 * by this process, and check compares modification times to tell whether the names still hold.
 */
#include "files/kept_names.h"

#include <dirent.h>

#include <cerrno>
#include <cstdint>

#include "files/ascii_case.h"
#include "files/directory_listing.h"

namespace splintra::files {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// FNV-1a of the name folded to upper case.
std::uint64_t foldedHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(asciiUpper(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

void KeptNames::drop() {
  kept = false;
  overflowed = false;
  current = false;
  text.clear();
  text.shrink_to_fit();
  entries.clear();
  entries.shrink_to_fit();
  slots.clear();
  slots.shrink_to_fit();
}

void KeptNames::check(const struct stat& directory) {
  current = describes(directory) && sameTime(directory.st_mtim, modified);
}

KeptNames::Entry KeptNames::entryOf(std::string_view name) {
  // The offset is the text's size before the append, so the entry is built first: after "ABC", the
  // name "DE" gets offset 3 and length 2.
  const Entry entry{foldedHash(name), static_cast<std::uint32_t>(text.size()),
                    static_cast<std::uint32_t>(name.size())};
  text.append(name);
  return entry;
}

bool KeptNames::begin(int directoryFd) {
  drop();
  struct stat listed {};
  if (::fstat(directoryFd, &listed) != 0) return false;
  device = listed.st_dev;
  inode = listed.st_ino;
  modified = listed.st_mtim;
  return true;
}

void KeptNames::list(std::string_view name) {
  if (name == "." || name == "..") return;
  // Offsets and lengths are 32 bits wide; subtracting on the right keeps the test itself from
  // overflowing.
  if (text.size() > UINT32_MAX - name.size()) {
    overflowed = true;  // more names than an entry can point into: nothing is kept
    return;
  }
  entries.push_back(entryOf(name));
}

void KeptNames::finish() {
  if (overflowed) {
    drop();
    return;
  }
  rebuildSlots();
  kept = true;
  current = true;
}

bool KeptNames::take(const std::string& directory) {
  DirectoryListing dir(openDirectoryListing(directory.c_str()));
  if (dir == nullptr) return false;
  if (!begin(::dirfd(dir.get()))) return false;
  // readdir gives null both at the end and on an error, and only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    list(entry->d_name);
    errno = 0;
  }
  // Taken before the directory is closed, since closing may change errno.
  const bool complete = errno == 0;
  dir.reset();
  if (!complete) {
    drop();
    return false;
  }
  finish();
  return kept;
}

void KeptNames::rebuildSlots() {
  // The size stays a power of two so that a mask can stand for the modulo: 10 entries need 22
  // slots and get 32.
  std::size_t size = 16;
  while (size < 2 * entries.size() + 2) size *= 2;
  slots.assign(size, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) place(i);
}

void KeptNames::place(std::size_t index) {
  const std::size_t mask = slots.size() - 1;
  std::size_t at = static_cast<std::size_t>(entries[index].hash) & mask;
  while (slots[at] != 0) at = (at + 1) & mask;
  // Stored one higher than the index, because 0 marks a free slot and ends a probe.
  slots[at] = static_cast<std::uint32_t>(index + 1);
}

KeptNames::Entry* KeptNames::find(std::string_view name, bool exactly) {
  if (slots.empty()) return nullptr;
  const std::uint64_t hash = foldedHash(name);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(hash) & mask; slots[at] != 0;
       at = (at + 1) & mask) {
    Entry& entry = entries[slots[at] - 1];
    // A removed entry is stepped over, not taken as the end: names placed after it may lie further
    // along the same run.
    if (entry.hash != hash || entry.length == 0) continue;
    const std::string_view held = nameOf(entry);
    if (exactly ? held == name : equalsIgnoringAsciiCase(held, name)) return &entry;
  }
  return nullptr;
}

void KeptNames::remove(std::string_view name) {
  // The slot and the text stay; freeing the slot would cut off names that were placed past it.
  if (Entry* entry = find(name, true)) entry->length = 0;
}

void KeptNames::add(std::string_view name) {
  if (find(name, true) != nullptr) return;
  if (text.size() > UINT32_MAX - name.size()) {
    current = false;  // no room: the next lookup lists again
    return;
  }
  entries.push_back(entryOf(name));
  // With 16 slots the eighth entry asks for 18, so the table is rebuilt at 32; the rebuild places
  // the new entry too.
  if (2 * entries.size() + 2 > slots.size()) {
    rebuildSlots();
  } else {
    place(entries.size() - 1);
  }
}

KeptNames& keptNames() {
  static KeptNames kept;
  return kept;
}

}  // namespace splintra::files
