// The least a program that must know every name in its folder does: it lists the current
// folder, name by name, and ends. The benchmark times it beside split in the folder rows, as
// the floor of any job that lists its folder (the page set is found in the listing).

#include <dirent.h>

#include <cstdio>

int main() {
  DIR* folder = ::opendir(".");
  if (folder == nullptr) {
    std::perror("list_folder: .");
    return 1;
  }
  unsigned long names = 0;
  while (::readdir(folder) != nullptr) ++names;
  ::closedir(folder);
  return names > 0 ? 0 : 1;
}
