#include "cli/progress_text.h"

#include <algorithm>

#include "engine/grouped_number.h"

namespace splintra::cli {

namespace {

std::string counted(std::uint64_t count, const char* one, const char* more) {
  return engine::groupedNumber(count) + (count == 1 ? one : more);
}

// The widest the counts of a pass can be: "Splitting  4,019 lines  68 pages". Where the
// pages in all are known, the counts are padded to the widest they reach in the job.
constexpr int kCountsWidth = 32;
constexpr int kLongestBar = 40;
// Around the bar: "  [" before it, "]" after it, then the percentage right-aligned in 6.
constexpr int kAroundBar = 3 + 1 + 6;

}  // namespace

std::string progressText(const ProgressFigures& figures, int width) {
  std::string line = std::string(figures.pass) + "  ";
  if (figures.pass == "Reading") {
    line += counted(figures.consumed, " byte", " bytes") + "  " +
            counted(figures.lines, " line", " lines");
  } else {
    line += counted(figures.lines, " line", " lines");
    if (figures.pages > 0 && figures.totalPages > 0) {
      line += "  " + engine::groupedNumber(figures.pages) + " of " +
              counted(figures.totalPages, " page", " pages");
    } else if (figures.pages > 0) {
      line += "  " + counted(figures.pages, " page", " pages");
    }
  }
  if (figures.size > 0) {
    const std::uint64_t done = figures.consumed > figures.size ? figures.size : figures.consumed;
    const std::string percent = std::to_string(done * 100 / figures.size) + "%";
    int countsWidth = kCountsWidth;
    if (figures.totalPages > 0) {
      // The most lines a job of that many pages has, and the pages in all.
      const std::string widest = std::string(figures.pass) + "  " +
                                 counted(60 * figures.totalPages, " line", " lines") + "  " +
                                 engine::groupedNumber(figures.totalPages) + " of " +
                                 counted(figures.totalPages, " page", " pages");
      countsWidth = std::max(countsWidth, static_cast<int>(widest.size()));
    }
    if (static_cast<int>(line.size()) < countsWidth) {
      line.resize(static_cast<std::size_t>(countsWidth), ' ');
    }
    const int room = width - countsWidth - kAroundBar;
    const int bar = room > kLongestBar ? kLongestBar : room;
    if (bar >= 10) {
      const auto filled =
          static_cast<std::size_t>(done * static_cast<std::uint64_t>(bar) / figures.size);
      line += "  [" + std::string(filled, '#') +
              std::string(static_cast<std::size_t>(bar) - filled, '.') + "]";
    }
    line += std::string(6 - percent.size(), ' ') + percent;
  }
  if (width > 0 && static_cast<int>(line.size()) > width) {
    line.resize(static_cast<std::size_t>(width));
  }
  return line;
}

}  // namespace splintra::cli
