#include "engine/output_set.h"

#include <string>

#include "files/file_services.h"

namespace splintra::engine {

bool outputSetExists(std::string_view prefix) {
  std::string name(prefix);
  name += "001.ASC";
  return files::fileExists(name);
}

void deleteOutputSet(std::string_view prefix, SplitProgress& progress) {
  std::string pattern(prefix);
  pattern += "*.ASC";
  for (auto status = files::findFirst(pattern, 0); status == files::kSuccess;
       status = files::findNext()) {
    std::string name(12, ' ');
    files::matchName(name);
    files::deleteFile(name);  // a file that stays is reported all the same
    progress.deletingFile(name);
  }
}

}  // namespace splintra::engine
