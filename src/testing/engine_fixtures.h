#pragma once
// Fixtures of the engine's tests: a SplitProgress that records every report and numbered
// input lines (the page files made from them are in page_model.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_store.h"
#include "engine/split_progress.h"

namespace splintra::test {

using engine::LineNumber;

// A line count for splitInput that no test input reaches: the pass reads the whole input.
inline constexpr LineNumber kUncounted = 1'000'000;

// Every report in order, as "examineStarted IN.TXT", "lineRead 60", ...
class RecordingProgress : public engine::SplitProgress {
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

// Lines numbered "line 1", "line 2", ... each ended by end.
inline std::string crlfLines(int count, const std::string& end = "\r\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

// "L<first>" to "L<last>".
inline std::vector<std::string> numberedRange(int first, int last) {
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) lines.push_back("L" + std::to_string(n));
  return lines;
}

}  // namespace splintra::test
