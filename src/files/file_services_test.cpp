/*
 * Exercises the DOS file services against real files, folders, links and FIFOs in a scratch
 * directory that is the current directory while a test runs. Most tests lay out entries, call a
 * service with names in DOS form, and then look at the folder through other helpers to see what
 * really changed. Scan results are compared with the directory's own order, which the host
 * chooses. Some tests drive the scan object directly, to change the folder between two matches.
 * Checks that need a second file system or an unprivileged user skip themselves where the system
 * does not allow them.
 */
#include "files/file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "files/directory_listing.h"
#include "files/directory_scan.h"
#include "files/fatal_error.h"
#include "files/folder_names.h"
#include "files/text_file.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::files {
namespace {

using namespace std::string_literals;
using test::CurrentDirectoryGuard;
using test::entriesOf;
using test::readFile;
using test::ScratchDirectory;
using test::writeFile;

namespace fs = std::filesystem;

// kNoFile and kNoPath hold the same errno, ENOENT, but the second is made with ofDirectory: it
// stands for a missing directory part and is told as PathNotFound instead of FileNotFound.
const process::FileOutcome kDone = process::FileOutcome::done();
const process::FileOutcome kNoFile = process::FileOutcome::ofErrno(ENOENT);
const process::FileOutcome kNoPath = process::FileOutcome::ofDirectory(ENOENT);
const process::FileOutcome kTaken = process::FileOutcome::ofErrno(EEXIST);

class FileServicesTest : public ::testing::Test {
 protected:
  // Declared before the guard, which is built from its path. Destruction runs the other way round,
  // so the guard goes first, while the directory still exists.
  ScratchDirectory scratch_;
  CurrentDirectoryGuard inScratch_{scratch_.path()};
};

// The entries of the current directory that are in wanted, in directory order.
std::vector<std::string> inDirectoryOrder(const std::set<std::string>& wanted) {
  std::vector<std::string> names;
  // The loop runs over the directory and only asks the set about membership, because the set would
  // give its names sorted and not in the order a scan meets them.
  for (const std::string& name : entriesOf(".")) {
    if (wanted.count(name) != 0) names.push_back(name);
  }
  return names;
}

TEST_F(FileServicesTest, FileExistsOnlyForAPlainFileThatOpens) {
  writeFile("REPORT.TXT", "x");
  fs::create_directory("Docs");
  writeFile("Docs/Inner.txt", "x");
  ASSERT_EQ(::mkfifo("PIPE.TXT", 0644), 0);
  ASSERT_EQ(::symlink("REPORT.TXT", "LINK.TXT"), 0);
  ASSERT_EQ(::symlink("GONE.TXT", "DANGLING.TXT"), 0);
  writeFile("LOCKED.TXT", "x");
  ASSERT_EQ(::chmod("LOCKED.TXT", 0444), 0);

  // The rows that are true cover the ways one file may be spelled: other letter case, trailing
  // blanks, text after a NUL, backslashes, a drive letter and an absolute path. The false ones
  // include names that exist but are no plain file, such as a folder, a FIFO and a device.
  const struct {
    std::string name;
    bool exists;
  } cases[] = {
      {"REPORT.TXT", true},
      {"report.txt", true},
      {"REPORT.TXT    ", true},
      {"REPORT.TXT\0MORE"s, true},
      {"DOCS\\INNER.TXT", true},
      {"C:docs/inner.TXT", true},
      {scratch_ / "DOCS/INNER.TXT", true},
      {"LINK.TXT", true},    // links are followed
      {"LOCKED.TXT", true},  // read-only files open for reading
      {"", false},
      {"   ", false},
      {"MISSING.TXT", false},
      {"DOCS", false},
      {"NODIR/REPORT.TXT", false},
      {"REPORT.TXT/X", false},
      {"PIPE.TXT", false},  // answers at once, without waiting for a writer
      {"DANGLING.TXT", false},
      {"/dev/null", false},
      {"REPORT.*", false},  // no wildcards here
  };
  for (const auto& c : cases) EXPECT_EQ(fileExists(c.name), c.exists) << '"' << c.name << '"';
}

TEST_F(FileServicesTest, ScanDeliversOnlyPlainFilesWithDosNamesInDirectoryOrder) {
  for (const char* name : {"ABC001.ASC", "ABC002.ASC", "ABC068.ASC", "ABCNOTES.TXT", "abc003.asc",
                           ".ABC004.ASC", "ABC0000005.ASC", "ABC 006.ASC", "XYZ001.ASC"}) {
    writeFile(name, "x");
  }
  writeFile("ABC007.ASC", "x");
  ASSERT_EQ(::chmod("ABC007.ASC", 0444), 0);  // read-only files are plain files too
  fs::create_directory("ABC008.ASC");
  ASSERT_EQ(::mkfifo("ABC009.ASC", 0644), 0);
  ASSERT_EQ(::symlink("ABC001.ASC", "ABC010.ASC"), 0);
  ASSERT_EQ(::symlink("NOWHERE", "ABC011.ASC"), 0);

  // Left out are .ABC004.ASC, which begins with a dot and not with ABC, ABC0000005.ASC, whose
  // first part has 10 characters where DOS allows 8, the folder ABC008.ASC, the FIFO ABC009.ASC
  // and the dangling link ABC011.ASC. The link ABC010.ASC leads to a plain file and counts as one.
  const std::vector<std::string> expected =
      inDirectoryOrder({"ABC001.ASC", "ABC002.ASC", "ABC068.ASC", "abc003.asc", "ABC 006.ASC",
                        "ABC007.ASC", "ABC010.ASC"});
  EXPECT_EQ(matchingNames("ABC*.ASC"), expected);
  EXPECT_EQ(matchingNames("abc*.asc   "), expected);
  EXPECT_EQ(matchingNames("abc*.asc"), expected);
  EXPECT_EQ(matchingNames("NODIR/*.*"), std::vector<std::string>{});
  EXPECT_EQ(matchingNames(""), std::vector<std::string>{});

  // The mask widens the scan to directories and system files.
  EXPECT_EQ(
      matchingNames("ABC00?.ASC", kAttrDirectory),
      inDirectoryOrder({"ABC001.ASC", "ABC002.ASC", "abc003.asc", "ABC007.ASC", "ABC008.ASC"}));
  // A FIFO is delivered only when the mask asks for system entries, even if the pattern is its
  // exact name.
  EXPECT_EQ(matchingNames("ABC009.ASC", kAttrSystem), std::vector<std::string>{"ABC009.ASC"});
  EXPECT_EQ(matchingNames("ABC009.ASC", 0), std::vector<std::string>{});
}

// A count agrees with the scan whether it comes from the kept names (no listing) or from a
// listing of its own.
TEST_F(FileServicesTest, CountingMatchesAgreesWithTheScanAndListsOnlyAChangedFolder) {
  FolderNames jobNames;  // the names a job keeps between its counts
  FolderNames* const names = &jobNames;
  for (const char* name : {"ABC001.ASC", "abc002.asc", ".ABC003.ASC", "ABCNOTES.TXT", "XYZ.ASC"}) {
    writeFile(name, "x");
  }
  fs::create_directory("ABC004.ASC");
  ASSERT_EQ(::mkfifo("ABC005.ASC", 0644), 0);
  ASSERT_EQ(::symlink("ABC001.ASC", "ABC006.ASC"), 0);
  ASSERT_EQ(::symlink("NOWHERE", "ABC007.ASC"), 0);
  // Pairs the count with the size of a full scan for the same pattern and mask, so one comparison
  // checks both against the expected number.
  const auto counted = [&](const char* pattern, std::int16_t mask) {
    return std::make_pair(countMatches(pattern, mask, names),
                          static_cast<int>(matchingNames(pattern, mask, names).size()));
  };

  // The three are ABC001.ASC, abc002.asc and the link ABC006.ASC. The call also fills jobNames, on
  // which the listing-free counts below depend.
  EXPECT_EQ(countMatches("abc*.asc", 0, names), 3);  // lists the folder, nothing kept before
  // The directory mask adds ABC004.ASC to the three, giving 4; the system mask adds the FIFO
  // ABC005.ASC instead. "*.*" gives 5, since ABCNOTES.TXT and XYZ.ASC join the three, which also
  // shows that listings made for ABC patterns keep the other names.
  for (const auto& [pattern, mask, expected] :
       {std::tuple{"ABC*.ASC", std::int16_t{0}, 3},
        {"ABC*.ASC", kAttrDirectory, 4},
        {"ABC00?.ASC", std::int16_t(kAttrSystem | kAttrHidden), 4},
        {"*.*", std::int16_t{0}, 5},
        {"NODIR/*.*", std::int16_t{0}, 0},
        {"", std::int16_t{0}, 0}}) {
    // Read just before the count and compared straight after it, so that the scan inside counted
    // has no part in the comparison.
    const std::uint64_t listed = directoryListingsOpened();
    EXPECT_EQ(countMatches(pattern, mask, names), expected) << pattern;
    EXPECT_EQ(directoryListingsOpened(), listed) << pattern << ": counted from the kept names";
    EXPECT_EQ(counted(pattern, mask), std::make_pair(expected, expected)) << pattern;
  }

  // This process's own changes keep the count listing-free; another program's is listed.
  ASSERT_EQ(renameFile("ABCNOTES.TXT", "ABC008.ASC", names), kDone);
  EXPECT_EQ(deleteFile("abc002.asc", names), kDone);
  std::uint64_t listed = directoryListingsOpened();
  EXPECT_EQ(countMatches("ABC*.ASC", 0, names), 3);
  EXPECT_EQ(directoryListingsOpened(), listed);
  // Written without telling names, as another program would do it. The folder's times are then set
  // by hand, so the test does not depend on the clock ticking between two quick changes.
  writeFile("abc009.asc", "x");
  const timespec times[2] = {{1, 0}, {1, 0}};  // a time the kept names cannot hold
  ASSERT_EQ(::utimensat(AT_FDCWD, ".", times, 0), 0);
  EXPECT_EQ(countMatches("ABC*.ASC", 0, names), 4);
  // Exactly one more listing: the outdated names are noticed and the folder is read again once.
  EXPECT_EQ(directoryListingsOpened(), listed + 1);
}

TEST_F(FileServicesTest, EmptyMissingAndUnmatchedPatternsListNothing) {
  writeFile("ABC001.ASC", "x");
  fs::create_directory("Sub");
  writeFile("Sub/ABC002.ASC", "x");

  // The pattern starting with a NUL is cut there and so is empty. The last one uses a plain file
  // as its directory part, which must give an empty list and not a fatal error.
  for (const std::string& pattern :
       {""s, "   "s, "\0ABC*.ASC"s, "NOTHING*.*"s, "NODIR/*.*"s, "ABC001.ASC/*.*"s}) {
    EXPECT_EQ(matchingNames(pattern), std::vector<std::string>{}) << '"' << pattern << '"';
  }
  EXPECT_EQ(matchingNames("SUB\\abc*.ASC"), std::vector<std::string>{"ABC002.ASC"});
  EXPECT_EQ(matchingNames(scratch_ / "sub/*.*"), std::vector<std::string>{"ABC002.ASC"});
}

TEST_F(FileServicesTest, OverlongPatternsAreCutTo79Characters) {
  writeFile("ABC001.ASC", "x");
  writeFile("ABCX", "x");
  std::string pattern;
  // 37 times "./" is 74 characters and the next slash makes 75, so only "ABC*" fits within 79.
  // That pattern matches ABCX but not ABC001.ASC, whereas the uncut one would do the opposite.
  for (int i = 0; i < 37; ++i) pattern += "./";
  pattern += "/ABC*.ASC";  // 75 characters before "ABC*": the cut leaves names without extension
  ASSERT_GT(pattern.size(), 79u);
  EXPECT_EQ(matchingNames(pattern), std::vector<std::string>{"ABCX"});
}

TEST_F(FileServicesTest, DeletingEachMatchDoesNotDisturbTheScan) {
  std::set<std::string> names;
  for (int i = 1; i <= 12; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "ABC%03d.ASC", i);
    writeFile(name, "x");
    names.insert(name);
  }
  writeFile("KEEP.TXT", "x");
  const std::vector<std::string> expected = inDirectoryOrder(names);

  std::vector<std::string> delivered;
  // The scan is driven by hand because matchingNames collects the whole list before it returns,
  // which leaves no moment to delete between two matches.
  DirectoryScan scan;
  ASSERT_EQ(scan.start(".", "ABC*.ASC", 0), 0);
  for (bool more = scan.current; more; more = scan.advance()) {
    delivered.push_back(scan.currentName());
    std::string target = scan.currentName();
    target.resize(12, ' ');
    EXPECT_EQ(deleteFile(target), kDone) << target;  // padded with blanks, as callers do
    // Ends the loop if the deletions make the scan deliver names again, which could otherwise go
    // on without end.
    ASSERT_LE(delivered.size(), names.size());
  }
  EXPECT_EQ(delivered, expected);
  EXPECT_EQ(entriesOf("."), std::vector<std::string>{"KEEP.TXT"});
}

TEST_F(FileServicesTest, AMatchDeletedBeforeItsTurnIsNotDelivered) {
  for (const char* name : {"ABC001.ASC", "ABC002.ASC", "ABC003.ASC"}) writeFile(name, "x");
  const std::vector<std::string> order =
      inDirectoryOrder({"ABC001.ASC", "ABC002.ASC", "ABC003.ASC"});
  DirectoryScan scan;
  ASSERT_EQ(scan.start(".", "ABC*.ASC", 0), 0);
  ASSERT_TRUE(scan.current);
  // The scan stands on order[0] and order[1] has not had its turn, so advance must pass over the
  // deleted entry and go on to order[2].
  ASSERT_EQ(deleteFile(order[1]), kDone);
  std::vector<std::string> delivered{scan.currentName()};
  while (scan.advance()) delivered.push_back(scan.currentName());
  EXPECT_EQ(delivered, (std::vector<std::string>{order[0], order[2]}));
}

// Every delivered name is whole, as the directory holds it: none is longer than 12.
TEST_F(FileServicesTest, ListedNamesAreTheWholeDosNames) {
  writeFile("ABC001.ASC", "x");
  writeFile("ABCDE001.ASC", "x");
  writeFile("NOEXT", "x");

  // ABCDE001.ASC has 8 + 1 + 3 = 12 characters and fills the match field exactly. NOEXT has 5, so
  // its row shows that the field's padding blanks are not delivered.
  const struct {
    const char* pattern;
    std::string name;
  } cases[] = {
      {"ABC001.ASC", "ABC001.ASC"},
      {"ABCDE*.ASC", "ABCDE001.ASC"},
      {"NOEXT", "NOEXT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchingNames(c.pattern), std::vector<std::string>{c.name}) << c.pattern;
  }
}

TEST_F(FileServicesTest, DeleteFileStatuses) {
  writeFile("LOCKED.ASC", "x");
  ASSERT_EQ(::chmod("LOCKED.ASC", 0444), 0);
  fs::create_directory("ADIR");
  writeFile("ABC001.ASC", "x");
  writeFile("TARGET.TXT", "x");
  ASSERT_EQ(::symlink("TARGET.TXT", "LINK.ASC"), 0);

  // The rows share one folder and run in order. The failure is compared only for outcomes that are
  // not ok, so the {} in the successful rows is a filler.
  const struct {
    std::string name;
    process::FileOutcome outcome;
    process::Failure failure;
  } cases[] = {
      {"", kNoFile, process::Failure::FileNotFound},
      {"MISSING.ASC", kNoFile, process::Failure::FileNotFound},
      {"ABC*.ASC", kNoFile, process::Failure::FileNotFound},  // wildcards are not expanded
      {"NODIR/ABC001.ASC", kNoPath, process::Failure::PathNotFound},
      {"ABC001.ASC/X", process::FileOutcome::ofDirectory(ENOTDIR), process::Failure::PathNotFound},
      {"ADIR", process::FileOutcome::ofErrno(EISDIR), process::Failure::PermissionDenied},
      // read-only, and we are likely root
      {"locked.asc", process::FileOutcome::ofErrno(EACCES), process::Failure::PermissionDenied},
      {"LINK.ASC", kDone, {}},  // the link goes, not what it points at
      {"abc001.asc   ", kDone, {}},
  };
  for (const auto& c : cases) {
    const process::FileOutcome outcome = deleteFile(c.name);
    EXPECT_EQ(outcome, c.outcome) << '"' << c.name << '"';
    if (!outcome.ok()) {
      EXPECT_EQ(outcome.failure(), c.failure) << '"' << c.name << '"';
    }
  }
  // The refused entries must be untouched. TARGET.TXT must survive the deletion of the link to it.
  EXPECT_EQ(readFile("LOCKED.ASC"), "x");
  EXPECT_TRUE(fs::is_directory("ADIR"));
  EXPECT_EQ(readFile("TARGET.TXT"), "x");
  // symlink_status looks at the link itself; fs::exists on the bare path would follow it and could
  // not tell a deleted link from a dangling one.
  EXPECT_FALSE(fs::exists(fs::symlink_status("LINK.ASC")));
  EXPECT_FALSE(fs::exists("ABC001.ASC"));

  // The name given has 86 characters and is cut to the 79 that the file on disk has, so the extra
  // "IGNORED" plays no part.
  const std::string longName(79, 'L');
  writeFile(longName, "x");
  EXPECT_EQ(deleteFile(longName + "IGNORED"), kDone);
  EXPECT_FALSE(fs::exists(longName));
}

TEST_F(FileServicesTest, RenameNeverReplacesAndChangesNothingWhenRefused) {
  writeFile("ABC068.ASC", "last page");
  writeFile("ABC003.ASC", "taken");
  writeFile("abc004.asc", "taken in other case");
  fs::create_directory("Sub");

  // No row may change anything, so all can use the same source file. SUB is taken by the folder
  // Sub, and abc068.ASC by the source itself, because a target found in any letter case is refused
  // before the rename is tried.
  const struct {
    std::string from;
    std::string to;
    process::FileOutcome outcome;
  } refused[] = {
      {"ABC068.ASC", "ABC003.ASC", kTaken},
      {"ABC068.ASC", "ABC004.ASC", kTaken},
      {"ABC068.ASC", "abc068.ASC", kTaken},  // its own name in another case
      {"ABC068.ASC", "SUB", kTaken},
      {"", "ABC005.ASC", kNoFile},
      {"ABC068.ASC", "", kNoFile},
      {"ABC068.ASC", "   ", kNoFile},
      {"MISSING.ASC", "ABC005.ASC", kNoFile},
      {"NODIR/ABC068.ASC", "ABC005.ASC", kNoPath},
      {"ABC068.ASC", "NODIR/ABC005.ASC", kNoPath},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(renameFile(c.from, c.to), c.outcome) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(readFile("ABC068.ASC"), "last page");
  EXPECT_EQ(readFile("ABC003.ASC"), "taken");
  EXPECT_EQ(readFile("abc004.asc"), "taken in other case");
  EXPECT_EQ(entriesOf("Sub"), std::vector<std::string>{});

  // Trailing blanks are dropped from both names, and the old name is found in another letter case;
  // the new entry is created as it was spelled, without the blanks.
  EXPECT_EQ(renameFile("abc068.asc  ", "ABC005.ASC  "), kDone);
  EXPECT_FALSE(fs::exists("ABC068.ASC"));
  EXPECT_EQ(readFile("ABC005.ASC"), "last page");

  // A path to another directory of the same drive moves the file there.
  EXPECT_EQ(renameFile("ABC005.ASC", "SUB\\MOVED.ASC"), kDone);
  EXPECT_EQ(readFile("Sub/MOVED.ASC"), "last page");
}

// A directory on another file system than the scratch directory, or empty.
class OtherDevice {
 public:
  explicit OtherDevice(const ScratchDirectory& scratch) : mountPoint_(scratch / "other") {
    fs::create_directory(mountPoint_);
    // Mounting usually needs root privileges. On failure the errno is stored at once, before a
    // later call can overwrite it, and the test uses it to say why it was skipped.
    if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0) {
      mounted_ = true;
    } else {
      error_ = errno;
    }
  }
  // MNT_DETACH takes the mount out of the tree even while something still uses it. As a local of
  // the test, the object goes before the fixture's scratch directory does, so the mount is gone by
  // then.
  ~OtherDevice() {
    if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  int error() const { return error_; }
  const std::string& path() const { return mountPoint_; }

 private:
  std::string mountPoint_;
  bool mounted_ = false;
  int error_ = 0;
};

TEST_F(FileServicesTest, RenameAcrossFileSystemsIsNotTheSameDevice) {
  OtherDevice other(scratch_);
  if (!other.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(other.error())
                 << "); no second device to rename onto";
  }
  writeFile("ABC068.ASC", "x");
  // A rename cannot cross file systems, and the service does not fall back on copying: EXDEV is
  // handed on and the source stays where it was.
  EXPECT_EQ(renameFile("ABC068.ASC", "OTHER/ABC003.ASC"), process::FileOutcome::ofErrno(EXDEV));
  EXPECT_EQ(readFile("ABC068.ASC"), "x");
}

TEST(RemoveCharsTest, RemovesEveryOccurrenceAndKeepsTheTextsLength) {
  // In the first row, removing the blank from 11 characters leaves the 10 of "ABC005.ASC". They
  // are laid over the front, and the last position keeps its old C, which gives "ABC005.ASCC" with
  // the result 10.
  const struct {
    std::string text;
    std::string chars;
    int length;
    std::string after;
  } cases[] = {
      {"ABC00 5.ASC", " ", 10, "ABC005.ASCC"},
      {"   ", " ", 0, "   "},
      {"", " ", 0, ""},
      {"AB", "", 2, "AB"},
      {"A  B", " ", 2, "AB B"},  // a run vanishes; the tail keeps what it held
      {"A-B C", " -", 3, "ABC C"},
      {"ABC", "XYZ", 3, "ABC"},
      {"AAA", "A", 0, "AAA"},
  };
  for (auto c : cases) {
    const std::string before = c.text;
    EXPECT_EQ(removeChars(c.text, c.chars), c.length) << '"' << before << '"';
    EXPECT_EQ(c.text, c.after) << '"' << before << '"';
  }
}

// Runs body in a child process that has no root privileges; gives its exit status, or
// -1 when the privileges could not be dropped.
int runUnprivileged(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The group is changed first, because after setuid the process would no longer have the right
    // to change it. A process that is not root runs the body as it is.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
    ::_exit(body());
  }
  int status = 0;
  // 254 stands for a failed fork or wait, or a child that did not exit normally, and 255 for
  // privileges that could not be dropped. The body must therefore keep its own results below 254.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 254;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

TEST_F(FileServicesTest, DirectoriesWithoutReadOrWritePermission) {
  // Root passes by the permission bits, so the checks run in a child without root.
  fs::create_directory("NOREAD");
  writeFile("NOREAD/INSIDE.TXT", "x");
  fs::create_directory("NOWRITE");
  writeFile("NOWRITE/STAYS.TXT", "x");
  ASSERT_EQ(::chmod("NOREAD/INSIDE.TXT", 0644), 0);
  ASSERT_EQ(::chmod("NOWRITE/STAYS.TXT", 0666), 0);
  // 0333 leaves writing and searching but no reading: a file can be reached by its exact name, but
  // the folder cannot be listed. 0555 is the opposite case: listing works, while adding or
  // removing an entry is refused.
  ASSERT_EQ(::chmod("NOREAD", 0333), 0);
  ASSERT_EQ(::chmod("NOWRITE", 0555), 0);
  // The child runs as another user and needs search permission on the scratch directory to reach
  // anything in it.
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);

  const std::string unlisted = scratch_.path() + "/NOREAD";
  // Expectations recorded in the child would be lost with it, so each check returns its own
  // number, which the parent reports; 0 means that all passed.
  const int failed = runUnprivileged([&] {
    try {
      // A folder that cannot be listed ends the program, naming the folder as on disk.
      (void)matchingNames("noread/*.*");
      return 1;
    } catch (const FatalError& error) {
      if (error.failure() != process::Failure::PermissionDenied || error.fileName() != unlisted)
        return 1;
    }
    try {
      (void)matchingNames("*.*");  // the current folder, named in full
    } catch (const FatalError&) {
      return 8;
    }
    if (!fileExists("NOREAD/INSIDE.TXT")) return 2;  // the exact name still opens
    // STAYS.TXT has its write bits set, so deleteFile's own read-only test lets it through and the
    // EACCES comes from the folder, when unlink is tried.
    if (deleteFile("NOWRITE/STAYS.TXT") != process::FileOutcome::ofErrno(EACCES)) return 3;
    if (renameFile("NOWRITE/STAYS.TXT", "NOWRITE/MOVED.TXT") !=
        process::FileOutcome::ofErrno(EACCES)) {
      return 4;
    }
    if (renameFile("NOWRITE/STAYS.TXT", "MOVED.TXT") != process::FileOutcome::ofErrno(EACCES))
      return 5;
    try {
      TextOutput::create("NOWRITE/NEW.TXT");
      return 6;
    } catch (const FatalError& error) {
      if (error.failure() != process::Failure::PermissionDenied) return 7;
    }
    return 0;
  });
  if (failed == -1) GTEST_SKIP() << "cannot drop root privileges here to show permission refusals";
  EXPECT_EQ(failed, 0) << "check " << failed << " failed";
  EXPECT_TRUE(fs::exists("NOWRITE/STAYS.TXT"));
  // Without these bits an ordinary user could neither list NOREAD nor remove the file in NOWRITE,
  // which clearing the scratch directory calls for.
  ASSERT_EQ(::chmod("NOREAD", 0755), 0);
  ASSERT_EQ(::chmod("NOWRITE", 0755), 0);
}

}  // namespace
}  // namespace splintra::files
