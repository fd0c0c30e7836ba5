#include "engine/line_passes.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/page_writer.h"
#include "files/fatal_error.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using test::entriesOf;
using test::kUncounted;
using test::numberedLines;
using test::numberedRange;
using test::openDescriptorCount;
using test::pageBytes;
using test::readFile;
using test::RecordingProgress;
using ScratchDirectory = test::EnteredScratchDirectory;
using test::writeFile;
using Events = std::vector<std::string>;

const SplitJob kJob{"IN.TXT", "ABC", "T"};

std::string headerLine(int page) {
  return std::string(39, ' ') + "T" + std::string(29, ' ') + "Page " + std::to_string(page);
}

// Runs f and gives the failure it raised.
template <class F>
files::FatalError fatalOf(F f) {
  try {
    f();
  } catch (const files::FatalError& e) {
    return e;
  }
  ADD_FAILURE() << "no fatal error";
  return files::FatalError(files::Failure::OutOfMemory, "<none>");
}

TEST(ExamineInput, CountsTheLinesAndKeepsNothing) {
  for (int total : {0, 1, 59, 60, 4019}) {
    ScratchDirectory dir;
    writeFile("IN.TXT", numberedLines(total));
    LineStore store(5000);
    store.set(9, "from an earlier job");
    RecordingProgress progress;
    const int descriptors = openDescriptorCount();

    EXPECT_EQ(examineInput(kJob, store, progress).outcome, ExamineOutcome::Completed) << total;

    Events expected{"examineStarted IN.TXT"};
    for (int n = 2; n <= total + 1; ++n) expected.push_back("lineCounted " + std::to_string(n));
    EXPECT_EQ(progress.events, expected) << total;
    EXPECT_EQ(store.slotCount(), 4100u);
    EXPECT_EQ(store.bytesHeld(), 0u);
    EXPECT_TRUE(store.isEmpty(9));
    EXPECT_EQ(openDescriptorCount(), descriptors) << "input left open";
  }
}

TEST(ExamineInput, RefusesTheInputRightAfterLine4020) {
  for (int total : {4020, 6000}) {
    ScratchDirectory dir;
    writeFile("IN.TXT", numberedLines(total));
    LineStore store;
    RecordingProgress progress;
    const int descriptors = openDescriptorCount();

    EXPECT_EQ(examineInput(kJob, store, progress).outcome, ExamineOutcome::TooLarge) << total;

    ASSERT_EQ(progress.events.size(), 4020u);  // examineStarted, then 2 .. 4020
    EXPECT_EQ(progress.events.back(), "lineCounted 4020");
    EXPECT_EQ(entriesOf("."), Events{"IN.TXT"});
    EXPECT_EQ(store.bytesHeld(), 0u);
    EXPECT_EQ(openDescriptorCount(), descriptors) << "input left open";
  }
}

TEST(ExamineInput, ReadsTheInputByTheLineRules) {
  ScratchDirectory dir;
  // Three lines: LF-only ends stay in the text, Ctrl-Z ends it.
  writeFile("IN.TXT", std::string("a\nb\nc\r\n\r\rd\x1a"
                                  "e\r\nf\r\n"));
  LineStore store;
  RecordingProgress progress;
  EXPECT_EQ(examineInput(kJob, store, progress).outcome, ExamineOutcome::Completed);
  EXPECT_EQ(progress.events.back(), "lineCounted 5");
}

TEST(SplitInput, WritesEveryFullPageAndKeepsTheRemainder) {
  for (int total : {0, 59, 60, 119, 120, 130, 4019}) {
    SCOPED_TRACE("lines " + std::to_string(total));
    ScratchDirectory dir;
    writeFile("IN.TXT", numberedLines(total));
    LineStore store(LineStore::kJobSlots);
    RecordingProgress progress;
    const int descriptors = openDescriptorCount();

    EXPECT_EQ(splitInput(kJob, kUncounted, store, progress), total);

    const int pages = total / 60;
    Events expected{"splitStarted IN.TXT"};
    for (int n = 1; n <= total; ++n) {
      expected.push_back("lineRead " + std::to_string(n));
      if (n % 60 == 0) expected.push_back("pageFileStarted " + pageFileName("ABC", n / 60));
    }
    EXPECT_EQ(progress.events, expected);

    for (int k = 1; k <= pages; ++k) {
      const int first = k == 1 ? 1 : 60 * (k - 1);
      EXPECT_EQ(readFile(pageFileName("ABC", k)),
                pageBytes(headerLine(k), numberedRange(first, 60 * k - 1)))
          << "page " << k;
    }
    EXPECT_EQ(entriesOf(".").size(), static_cast<std::size_t>(pages + 1));

    const int remainderFirst = pages == 0 ? 1 : 60 * pages;
    for (int n = 1; n <= total; ++n) {
      if (n < remainderFirst) {
        EXPECT_TRUE(store.isEmpty(n)) << "slot " << n;
      } else {
        EXPECT_EQ(store.text(n), "L" + std::to_string(n)) << "slot " << n;
      }
    }
    EXPECT_EQ(openDescriptorCount(), descriptors) << "a file left open";
  }
}

TEST(SplitInput, EmptyLinesStayOnRegularPages) {
  ScratchDirectory dir;
  std::string text;
  for (int n = 1; n <= 61; ++n) text += n % 2 == 0 ? "\r\n" : "odd\r\n";
  writeFile("IN.TXT", text);
  LineStore store(LineStore::kJobSlots);
  RecordingProgress progress;
  EXPECT_EQ(splitInput(kJob, kUncounted, store, progress), 61);
  std::vector<std::string> body;
  for (int n = 1; n <= 59; ++n) body.push_back(n % 2 == 0 ? "" : "odd");
  EXPECT_EQ(readFile("ABC001.ASC"), pageBytes(headerLine(1), body));
}

TEST(SplitInput, HoldsNoMoreThanOnePageAndOneLine) {
  ScratchDirectory dir;
  const std::size_t width = 5000;
  std::string text;
  for (int n = 1; n <= 250; ++n)
    text += std::string(width, static_cast<char>('a' + n % 26)) + "\r\n";
  writeFile("IN.TXT", text);
  LineStore store(LineStore::kJobSlots);
  struct Watch : RecordingProgress {
    explicit Watch(const LineStore& s) : store(s) {}
    void lineRead(std::int32_t n) override {
      most = std::max(most, store.bytesHeld());
      (void)n;
    }
    const LineStore& store;
    std::size_t most = 0;
  } watch(store);
  EXPECT_EQ(splitInput(kJob, kUncounted, store, watch), 250);
  EXPECT_GT(watch.most, 60 * width);
  EXPECT_LE(watch.most, 61 * (width + width / 16 + 64));
}

TEST(SplitInput, AnInputThatGrewKeepsEveryLine) {
  ScratchDirectory dir;
  writeFile("IN.TXT", numberedLines(4200));
  LineStore store(LineStore::kJobSlots);
  RecordingProgress progress;
  EXPECT_EQ(splitInput(kJob, kUncounted, store, progress), 4200);
  // Slots beyond the 4,100 of a job: page 70 was written when line 4,200 was read.
  EXPECT_EQ(readFile("ABC070.ASC"), pageBytes(headerLine(70), numberedRange(4140, 4199)));
  EXPECT_TRUE(store.isEmpty(4199));
  EXPECT_EQ(store.text(4200), "L4200");
}

TEST(SplitInput, AnInputThatVanishedIsFileNotFound) {
  ScratchDirectory dir;
  writeFile("IN.TXT", numberedLines(70));
  LineStore store;
  RecordingProgress progress;
  ASSERT_EQ(examineInput(kJob, store, progress).outcome, ExamineOutcome::Completed);
  std::filesystem::remove("IN.TXT");
  const auto e = fatalOf([&] { splitInput(kJob, kUncounted, store, progress); });
  EXPECT_EQ(e.failure(), files::Failure::FileNotFound);
  EXPECT_EQ(e.fileName(), "IN.TXT");
  EXPECT_EQ(progress.events.back(), "splitStarted IN.TXT");
}

TEST(SplitInput, ALineTooLongEndsThePassAfterTheCompletePages) {
  ScratchDirectory dir;
  writeFile("IN.TXT", numberedLines(65) + std::string(40000, 'x') + "\r\n");
  LineStore store(LineStore::kJobSlots);
  RecordingProgress progress;
  const auto e = fatalOf([&] { splitInput(kJob, kUncounted, store, progress); });
  EXPECT_EQ(e.failure(), files::Failure::LineTooLong);
  EXPECT_EQ(e.fileName(), "IN.TXT");
  EXPECT_EQ(readFile("ABC001.ASC"), pageBytes(headerLine(1), numberedRange(1, 59)));
}

// A pass over an input nobody may read. Root reads every file, so the pass then runs in a
// child process that has given up root.
TEST(Passes, AnUnreadableInputIsPermissionDenied) {
  ScratchDirectory dir;
  writeFile("IN.TXT", numberedLines(3));
  ::chmod(dir.path().c_str(), 0755);
  ::chmod("IN.TXT", 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    int code = 1;
    try {
      LineStore store;
      RecordingProgress progress;
      examineInput(kJob, store, progress);
    } catch (const files::FatalError& e) {
      code = e.failure() == files::Failure::PermissionDenied && e.fileName() == "IN.TXT" ? 0 : 2;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot give up root to test an unreadable file";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read without error, 2: another failure";
}

// A file system of 16 KiB, mounted over a folder of the scratch directory, fills up while
// the second page is written.
TEST(SplitInput, AFullDiskInMidPageIsDiskFullAndEarlierPagesStayComplete) {
  ScratchDirectory dir;
  std::filesystem::create_directory("small");
  if (::mount("tmpfs", "small", "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() {
      std::filesystem::current_path(path + "/..");
      ::umount2(path.c_str(), MNT_DETACH);
    }
  } unmount{dir.path() + "/small"};

  std::string text;
  std::vector<std::string> lines;
  for (int n = 1; n <= 130; ++n) {
    lines.push_back(std::to_string(n) + std::string(200, '.'));
    text += lines.back() + "\r\n";
  }
  writeFile("IN.TXT", text);
  std::filesystem::current_path("small");
  const SplitJob job{"../IN.TXT", "ABC", "T"};
  LineStore store(LineStore::kJobSlots);
  RecordingProgress progress;
  const auto e = fatalOf([&] { splitInput(job, kUncounted, store, progress); });
  EXPECT_EQ(e.failure(), files::Failure::DiskFull);
  EXPECT_EQ(e.fileName(), "ABC002.ASC");
  EXPECT_EQ(readFile("ABC001.ASC"),
            pageBytes(headerLine(1), std::vector<std::string>(lines.begin(), lines.begin() + 59)));
}

}  // namespace
}  // namespace splintra::engine
