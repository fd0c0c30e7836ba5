#pragma once
// Test support for the engine: a scratch directory that is the current directory while it
// lives, file helpers, and a SplitProgress that records every report. Not part of the
// library.

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_store.h"
#include "engine/split_progress.h"

namespace splintra::engine::testing {

// A line count for splitInput that no test input reaches: the pass reads the whole input.
inline constexpr LineNumber kUncounted = 1'000'000;

// A fresh directory under /tmp, made the current directory; the one before is restored and
// the scratch directory removed with everything in it when this goes.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/splintra-engine-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::string path_;
};

inline void writeFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in the current directory, in the order the directory holds them.
inline std::vector<std::string> directoryEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Number of descriptors the process has open.
inline int openDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Every report in order, as "examineStarted IN.TXT", "lineRead 60", ...
class RecordingProgress : public SplitProgress {
 public:
  void examineStarted(std::string_view path) override { add("examineStarted", path); }
  void lineCounted(std::int32_t n) override { add("lineCounted", std::to_string(n)); }
  void splitStarted(std::string_view path) override { add("splitStarted", path); }
  void lineRead(std::int32_t n) override { add("lineRead", std::to_string(n)); }
  void pageFileStarted(std::string_view name) override { add("pageFileStarted", name); }
  void deletingFile(std::string_view name) override { add("deletingFile", name); }

  std::vector<std::string> events;

 private:
  void add(std::string_view what, std::string_view argument) {
    events.push_back(std::string(what) + " " + std::string(argument));
  }
};

// "L1", "L2", ... one per line, each ended by CR LF.
inline std::string numberedLines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "L" + std::to_string(n) + "\r\n";
  return text;
}

// The bytes of a page file: the header block around headerLine, the body lines (each with
// CR LF) and the given number of empty lines after them.
inline std::string pageBytes(std::string_view headerLine, const std::vector<std::string>& body,
                             int trailingEmptyLines = 3) {
  std::string bytes = "\r\n" + std::string(headerLine) + "\r\n\r\n";
  for (const auto& line : body) bytes += line + "\r\n";
  for (int i = 0; i < trailingEmptyLines; ++i) bytes += "\r\n";
  return bytes;
}

// "L<first>" to "L<last>".
inline std::vector<std::string> numberedRange(int first, int last) {
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) lines.push_back("L" + std::to_string(n));
  return lines;
}

}  // namespace splintra::engine::testing
