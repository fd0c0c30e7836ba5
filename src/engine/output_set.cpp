#include "engine/output_set.h"

#include <cstddef>
#include <string>

#include "files/file_services.h"

namespace splintra::engine {
namespace {

// A deleted file is reported under its name padded with blanks to this width (a DOS name
// is never longer).
constexpr std::size_t kReportedNameWidth = 12;

}  // namespace

bool outputSetExists(std::string_view prefix) {
  std::string name(prefix);
  name += "001.ASC";
  return files::fileExists(name);
}

void deleteOutputSet(std::string_view prefix, SplitProgress& progress) {
  for (const std::string& name : files::matchingNames(std::string(prefix) + "*.ASC")) {
    // A file that stays is reported all the same: deleting is not examined.
    (void)files::deleteFile(name);
    progress.deletingFile(name + std::string(kReportedNameWidth - name.size(), ' '));
  }
}

}  // namespace splintra::engine
