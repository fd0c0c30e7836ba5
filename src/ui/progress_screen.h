#pragma once
// The engine's progress reports rendered on the main screen. Each report writes its texts
// at once and asks for a frame (the presenter decides how many of those reach the
// terminal), except pageFileStarted, whose name goes out with the next frame. inputAdvanced
// writes nothing and asks for a frame, so the screen and the signals stay alive through a
// long stretch of input without a line end.

#include <cstdint>
#include <string_view>

#include "engine/split_progress.h"

namespace splintra::ui {

class ProgressScreen final : public engine::SplitProgress {
 public:
  void examineStarted(std::string_view inputPath) override;
  void lineCounted(std::int32_t count) override;
  void splitStarted(std::string_view inputPath) override;
  void lineRead(std::int32_t lineNumber) override;
  void pageFileStarted(std::string_view fileName) override;
  void deletingFile(std::string_view fileName) override;
  void inputAdvanced(std::uint64_t consumed, std::uint64_t size) override;
};

}  // namespace splintra::ui
