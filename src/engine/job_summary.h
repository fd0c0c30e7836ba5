#pragma once
// What a finished job leaves as a record: one line naming the input as it is on disk (as
// files::printableName shows it), its lines and its page files, such as
//   REPORT.TXT: 130 lines in 3 page files, ABC001.ASC to ABC003.ASC

#include <string>
#include <string_view>
#include <vector>

#include "engine/line_store.h"
#include "engine/split_progress.h"

namespace splintra::engine {

struct JobRecord {
  std::string inputName;
  LineNumber lines = 0;
  // In page order.
  std::vector<std::string> pages;
};

std::string summaryLine(const JobRecord& record);
// The same for pageCount page files from firstPage to lastPage.
std::string summaryLine(std::string_view inputName, LineNumber lines, std::uint64_t pageCount,
                        std::string_view firstPage, std::string_view lastPage);

// The input name of a job as the folder holds it (letter case as on disk), or as given
// where nothing of that name exists.
std::string nameOnDisk(std::string_view dosName);

// Hands every report on to another progress and keeps the names of the page files begun.
class PageNameRecorder : public SplitProgress {
 public:
  explicit PageNameRecorder(SplitProgress& next) : next_(next) {}

  void examineStarted(std::string_view inputPath) override { next_.examineStarted(inputPath); }
  void lineCounted(std::int32_t nextLineNumber) override { next_.lineCounted(nextLineNumber); }
  void splitStarted(std::string_view inputPath) override { next_.splitStarted(inputPath); }
  void lineRead(std::int32_t lineNumber) override { next_.lineRead(lineNumber); }
  void pageFileStarted(std::string_view fileName) override {
    pages_.emplace_back(fileName);
    next_.pageFileStarted(fileName);
  }
  void deletingFile(std::string_view paddedName) override { next_.deletingFile(paddedName); }
  void inputAdvanced(std::uint64_t consumed, std::uint64_t size) override {
    next_.inputAdvanced(consumed, size);
  }
  void lineConsumed(std::uint64_t consumed, std::uint64_t size) override {
    next_.lineConsumed(consumed, size);
  }

  const std::vector<std::string>& pages() const { return pages_; }

 private:
  SplitProgress& next_;
  std::vector<std::string> pages_;
};

}  // namespace splintra::engine
