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

bool outputSetExists(const PageSet& set, files::FolderNames& names) {
  std::string name = set.prefix();
  name += "001.ASC";
  // A name the listing did not find is not there; one it found is looked at as ever.
  return set.find(name) != nullptr && files::fileExists(name, &names);
}

void deleteOutputSet(const PageSet& set, SplitProgress& progress, files::FolderNames& names) {
  for (const std::string& name : set.members()) {
    // A file that stays is reported all the same: deleting is not examined.
    (void)files::deleteFile(name, &names);
    progress.deletingFile(name + std::string(kReportedNameWidth - name.size(), ' '));
  }
}

}  // namespace splintra::engine
