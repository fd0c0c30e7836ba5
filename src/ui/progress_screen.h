#pragma once
// The engine's progress reports rendered on the main screen. Each report writes its texts
// at once and asks for a frame (the presenter decides how many of those reach the
// terminal), except pageFileStarted: it comes while a page file is open, and no frame is
// asked for while one is (see progress_screen.cpp).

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
};

}  // namespace splintra::ui
