#pragma once
// The DOS status numbers of the wildcard scan's own services (find first, find next), and
// what an errno of the scan means as one. They serve the scan alone: no message is made
// from a status, and every failure a user sees is told from its errno
// (process/error_vocabulary.h).

#include <cstdint>

namespace splintra::files {

// DOS error numbers: 0 success, -1 empty pattern, 2 file not found, 3 path not found,
// 5 access denied, 17 not the same device, 18 no more files.
using Status = std::int16_t;

inline constexpr Status kSuccess = 0;
inline constexpr Status kEmptyPattern = -1;
inline constexpr Status kFileNotFound = 2;
inline constexpr Status kPathNotFound = 3;
inline constexpr Status kAccessDenied = 5;
inline constexpr Status kNotSameDevice = 17;
inline constexpr Status kNoMoreFiles = 18;

// The status an errno means; what has no status of its own is refused access.
Status statusFromErrno(int errorNumber);

// The same for an error met while a name's directory part was resolved: a missing or
// non-directory part is "path not found".
Status directoryStatus(int errorNumber);

}  // namespace splintra::files
