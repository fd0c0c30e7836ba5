// Differential fuzzing of a whole job: examination, splitting and final page, run in a
// scratch folder that already holds a few files of the prefix's set, against the model of
// the page files in page_model.h, built from the page layout rules alone (the line rules
// come from the byte-at-a-time model of line_model.h). After the job, deleting the set must
// take every page file the job wrote.
//
// Input layout:
//   byte 0       prefix length (1 to 5); byte 1 its letters, A or B by bit
//   byte 2       tag length (0 to 30); byte 3 where its characters start among the printables
//   byte 4       bits 0-2: number of files already in the folder (0 to 7), then 3 bytes
//                for each: the kind of name (two of them blocks of page numbers, from 1
//                and from 100 up), a number, the content; bits 3-4: a change made to the
//                input after its examination (none, lines appended, cut short, one byte
//                written over); bits 5-7: when (0: between the passes, else once the
//                splitting pass has read line 20 x that many)
//   byte 5, 6    a run of 32,760 to 32,771 'x' inserted into the text (when bit 7 of byte 5
//                is set) and where; byte 6 also tells where the change is made (its
//                share of 256 of the text)
//
// A change follows the rule the job keeps: the pages hold exactly the text the examination
// counted, or the job ends with InputChanged and the pages written are a first part of the
// pages of the unchanged input. Lines appended change nothing (the job says the input
// grew) unless they go on with the last line counted (a text that ends inside a line, as
// the model of the grown text tells), which is a change; a cut always ends the job.
//   the rest     the input text

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/final_page.h"
#include "engine/line_passes.h"
#include "engine/line_store.h"
#include "engine/output_set.h"
#include "engine/split_job.h"
#include "engine/split_progress.h"
#include "files/fatal_error.h"
#include "files/folder_names.h"
#include "files/unique_fd.h"
#include "testing/line_model.h"
#include "testing/page_model.h"

namespace {

namespace fs = std::filesystem;
using Folder = std::map<std::string, std::string>;  // name -> bytes
using Lines = std::vector<std::string>;

// The folder the fuzzer runs in, where it writes its finds and crash inputs: every input
// returns to it, and so does every failure found here before it aborts.
int originalFolder = -1;
// One scratch folder for the whole run, emptied before each input and removed at the end
// (also when a failure found here aborts). It lies in memory where the machine has a
// memory file system: creating and deleting page files is most of the work of an input.
char scratchFolder[64] = "/tmp/splintra-job-fuzz-XXXXXX";

void removeScratchFolder() {
  std::error_code ignored;
  fs::remove_all(scratchFolder, ignored);
}

void leaveScratchFolder() {
  if (originalFolder >= 0 && ::fchdir(originalFolder) != 0) std::perror("split_job_fuzz: fchdir");
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "split_job_fuzz: %s\n", what);
  leaveScratchFolder();
  removeScratchFolder();
  ::abort();
}

void enterScratchFolder() {
  static const bool made = [] {
    originalFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (::access("/dev/shm", W_OK | X_OK) == 0)
      std::snprintf(scratchFolder, sizeof scratchFolder, "/dev/shm/splintra-job-fuzz-XXXXXX");
    if (::mkdtemp(scratchFolder) == nullptr) fail("no scratch folder");
    std::atexit(removeScratchFolder);
    return true;
  }();
  (void)made;
  if (::chdir(scratchFolder) != 0) fail("cannot enter the scratch folder");
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
}

struct InScratchFolder {
  InScratchFolder() { enterScratchFolder(); }
  ~InScratchFolder() { leaveScratchFolder(); }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;
};

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write a file of the folder");
}

Folder readFolder() {
  Folder folder;
  for (const auto& entry : fs::directory_iterator(".")) {
    std::ifstream in(entry.path(), std::ios::binary);
    folder[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return folder;
}

[[noreturn]] void mismatch(const Folder& expected, const Folder& actual, const char* what) {
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end())
      std::fprintf(stderr, "  missing %s\n", name.c_str());
    else if (found->second != bytes)
      std::fprintf(stderr, "  differs %s (%zu bytes, expected %zu)\n", name.c_str(),
                   found->second.size(), bytes.size());
  }
  for (const auto& [name, bytes] : actual) {
    if (expected.count(name) == 0) std::fprintf(stderr, "  unexpected %s\n", name.c_str());
  }
  fail(what);
}

// ---- the model -------------------------------------------------------------------------

using splintra::engine::reference::threeDigits;

std::string regularName(const std::string& prefix, int p) {
  return splintra::engine::reference::regularPageName(prefix, p);
}

// The folder after the job, and the names of the page files it wrote.
Folder modelJob(Folder folder, const std::string& prefix, const std::string& tag,
                const Lines& lines, std::vector<std::string>& written) {
  auto job = splintra::engine::reference::expectedJob(std::move(folder), prefix, tag, lines);
  if (!job.numberFound) fail("no free number");  // no input here comes near
  written = std::move(job.written);
  return std::move(job.folder);
}

// ---- the input -------------------------------------------------------------------------

// Contents of the files already in the folder (a leftover temporary file among them).
constexpr std::string_view kContents[] = {
    "", "x\r\n", "OLD\n", "OLD1\r\nOLD2", "A\r\n\x1a tail", "\n\r\r\n", {"\0\r\n", 3},
};

// Files of one kind already in the folder, chosen by a kind and a number byte.
void addStrays(Folder& folder, std::uint8_t kind, std::uint8_t number, const std::string& prefix,
               const std::string& content) {
  const int small = 1 + number % 12;
  switch (kind % 8) {
    case 0: {  // a page of a neighbouring prefix
      std::string other;
      for (int i = 0; i < 1 + (kind >> 3) % 5; ++i) other += (number >> i) & 1 ? 'B' : 'A';
      folder[regularName(other, number % 3 == 0 ? 68 : small)] = content;
      break;
    }
    case 1:  // left behind by an earlier job
      folder[prefix + "068.ASC"] = content;
      break;
    case 2:
      folder[prefix + "OUT.ASC"] = content;
      break;
    case 3:  // outside the set
      folder[prefix + threeDigits(small) + ".TXT"] = content;
      break;
    case 4:
      folder[regularName(prefix, 100 + number % 40)] = content;
      break;
    case 5:
      folder[regularName(prefix, small)] = content;
      break;
    case 6:  // a block of numbers from 100 up, so the final page's number passes 100
      for (int p = 100; p < 100 + number % 120; ++p) folder[regularName(prefix, p)] = content;
      break;
    default:  // a block from 1 up, so the count can reach or pass the temporary number 68
      for (int p = 1; p <= 1 + number % 80; ++p) folder[regularName(prefix, p)] = content;
      break;
  }
}

enum class Change { None, Append, Cut, WriteOver };

// Makes the change to IN.TXT; false when it would change nothing.
// What an append adds to the input.
constexpr std::string_view kAppended = "more\r\n";

bool makeChange(Change change, std::size_t where, const std::string& text) {
  using splintra::files::UniqueFd;
  switch (change) {
    case Change::None:
      return false;
    case Change::Append: {
      const UniqueFd fd(::open("IN.TXT", O_WRONLY | O_APPEND | O_CLOEXEC));
      return ::write(fd.get(), kAppended.data(), kAppended.size()) ==
             static_cast<ssize_t>(kAppended.size());
    }
    case Change::Cut:
      return where < text.size() && ::truncate("IN.TXT", static_cast<off_t>(where)) == 0;
    case Change::WriteOver: {
      if (where >= text.size()) return false;
      const char other = text[where] == 'y' ? 'z' : 'y';
      const UniqueFd fd(::open("IN.TXT", O_WRONLY | O_CLOEXEC));
      return ::pwrite(fd.get(), &other, 1, static_cast<off_t>(where)) == 1;
    }
  }
  return false;
}

// Makes the change once the splitting pass has read line `at`.
class ChangeWhen final : public splintra::engine::SilentProgress {
 public:
  ChangeWhen(int at, std::function<void()> act) : at_(at), act_(std::move(act)) {}
  void lineRead(std::int32_t n) override {
    if (n == at_ && act_) std::exchange(act_, nullptr)();
  }
  bool followsLines() const override { return true; }

 private:
  int at_;
  std::function<void()> act_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace splintra;
  if (size < 7) return 0;
  std::string prefix;
  for (int i = 0; i < 1 + data[0] % 5; ++i) prefix += (data[1] >> i) & 1 ? 'B' : 'A';
  std::string tag;
  for (int i = 0; i < data[2] % 31; ++i) tag += static_cast<char>(' ' + (data[3] + 7 * i) % 95);

  std::size_t at = 7;
  Folder before;
  for (int i = 0; i < data[4] % 8 && at + 3 <= size; ++i, at += 3) {
    addStrays(before, data[at], data[at + 1], prefix,
              std::string(kContents[data[at + 2] % std::size(kContents)]));
  }
  std::string text(reinterpret_cast<const char*>(data + at), size - at);
  if (data[5] & 0x80) {
    const std::size_t where = text.empty() ? 0 : data[6] % (text.size() + 1);
    text.insert(where, 32760 + data[5] % 12, 'x');
  }
  before["IN.TXT"] = text;

  const InScratchFolder inScratchFolder;
  for (const auto& [name, bytes] : before) writeFile(name, bytes);

  const auto model = engine::reference::modelLines(text);
  const engine::SplitJob job{"IN.TXT", prefix, tag};
  static engine::LineStore store;
  splintra::engine::SilentProgress progress;
  engine::Examination examination{};
  try {
    examination = engine::examineInput(job, store, progress);
  } catch (const files::FatalError& e) {
    if (!model.lineTooLong || e.failure() != process::Failure::LineTooLong) fail(e.what());
    if (readFolder() != before) mismatch(before, readFolder(), "a refused input wrote files");
    return 0;
  }
  if (model.lineTooLong) fail("a line too long was accepted");
  if (model.lines.size() >= 4020) {
    if (examination.outcome != engine::ExamineOutcome::TooLarge) fail("a large input was accepted");
    if (readFolder() != before) mismatch(before, readFolder(), "a refused input wrote files");
    return 0;
  }
  if (examination.outcome != engine::ExamineOutcome::Completed ||
      examination.lineCount != static_cast<engine::LineNumber>(model.lines.size()))
    fail("the examination counted wrong");

  const auto change = static_cast<Change>((data[4] >> 3) % 4);
  // Whether what an append adds leaves every line counted as it was.
  const auto grown = engine::reference::modelLines(text + std::string(kAppended));
  const bool appendKeepsLines =
      grown.lines.size() >= model.lines.size() &&
      std::equal(model.lines.begin(), model.lines.end(), grown.lines.begin());
  const int changeAt = 20 * (data[4] >> 5);
  const std::size_t where = text.size() * data[6] / 256;
  bool changed = false;
  const auto act = [&] { changed = makeChange(change, where, text); };
  if (changeAt == 0) act();
  ChangeWhen changing(changeAt, act);

  std::vector<std::string> written;
  const Folder expected = modelJob(before, prefix, tag, model.lines, written);
  try {
    const engine::LineNumber counted = examination.lineCount;
    files::FolderNames names;  // the job's, for its pages and its final page
    const engine::SplitOutcome split =
        engine::splitInput(job, std::move(examination), store, changing, &names);
    const engine::LineNumber linesRead = split.linesRead;
    if (linesRead != counted) fail("the splitting pass read a different count");
    if (change == Change::Cut && changed) fail("a cut went unseen");
    if (change == Change::Append && changed && !appendKeepsLines) {
      fail("growth that went on with the last line went unseen");
    }
    if (split.inputGrew != (change == Change::Append && changed)) fail("growth told wrong");
    engine::completeFinalPage(job, store, linesRead, progress, &names);
  } catch (const files::FatalError& e) {
    if (!changed || (change == Change::Append && appendKeepsLines) ||
        e.failure() != process::Failure::InputChanged) {
      fail(e.what());  // an input the examination accepted, unchanged or only grown
    }
    // The pages written before the change showed are those of the unchanged input.
    Folder after = readFolder();
    after.erase("IN.TXT");
    Folder partial = before;
    partial.erase("IN.TXT");
    if (after != partial) {
      for (const std::string& name : written) {
        if (name == written.back()) break;  // the final page is never begun
        partial[name] = expected.at(name);
        if (after == partial) break;
      }
    }
    if (after != partial) mismatch(partial, after, "pages of a changed input differ");
    return 0;
  }

  const Folder after = readFolder();
  Folder expectedNow = expected;
  if (changed) expectedNow.erase("IN.TXT");  // the input as it is now
  Folder afterNow = after;
  if (changed) afterNow.erase("IN.TXT");
  if (afterNow != expectedNow)
    mismatch(expectedNow, afterNow, "the page files differ from the model");

  files::FolderNames names;
  engine::deleteOutputSet(engine::PageSet::list(prefix, names), progress, names);
  for (const auto& name : written) {
    if (fs::exists(name))
      mismatch({}, {{name, ""}}, "a page file outlived the deletion of its set");
  }
  return 0;
}
