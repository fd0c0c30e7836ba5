#include "engine/line_passes.h"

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
#include <optional>

#include "engine/final_page.h"
#include "engine/page_writer.h"
#include "files/fatal_error.h"
#include "files/folder_names.h"
#include "files/unique_fd.h"
#include "testing/engine_fixtures.h"
#include "testing/file_helpers.h"
#include "testing/held_writer.h"
#include "testing/page_model.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using reference::pageBytes;
using test::entriesOf;
using test::kUncounted;
using test::numberedLines;
using test::numberedRange;
using test::openDescriptorCount;
using test::readFile;
using test::RecordingProgress;
using ScratchDirectory = test::EnteredScratchDirectory;
using test::writeFile;
using Events = std::vector<std::string>;

const SplitJob kJob{"IN.TXT", "ABC", "T"};

std::string headerLine(int page) {
  return reference::headerLine(kJob.headerTag, page);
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
  return files::FatalError(process::Failure::OutOfMemory, "<none>");
}

TEST(ExamineInput, CountsTheLinesAndKeepsNothing) {
  for (int total : {0, 1, 59, 60, 4019}) {
    ScratchDirectory dir;
    writeFile("IN.TXT", numberedLines(total));
    LineStore store(5000);
    store.set(9, "from an earlier job");
    RecordingProgress progress;
    const int descriptors = openDescriptorCount();

    Examination examination = examineInput(kJob, store, progress);
    EXPECT_EQ(examination.outcome, ExamineOutcome::Completed) << total;

    Events expected{"examineStarted IN.TXT"};
    for (int n = 2; n <= total + 1; ++n) expected.push_back("lineCounted " + std::to_string(n));
    EXPECT_EQ(progress.events, expected) << total;
    EXPECT_EQ(store.slotCount(), 4100u);
    EXPECT_EQ(store.bytesHeld(), 0u);
    EXPECT_TRUE(store.isEmpty(9));
    // The input stays open for the splitting pass, and only while the examination holds it.
    EXPECT_EQ(openDescriptorCount(), descriptors + 1) << "input not kept for the split";
    examination.text.reset();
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
      if (n % 60 == 0) expected.push_back("pageFileStarted " + pageName("ABC", n / 60));
    }
    EXPECT_EQ(progress.events, expected);

    for (int k = 1; k <= pages; ++k) {
      const int first = k == 1 ? 1 : 60 * (k - 1);
      EXPECT_EQ(readFile(pageName("ABC", k)),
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

TEST(Passes, AJobUnderTheLinuxRulesCutsAtLfsAndWritesCrLf) {
  ScratchDirectory dir;
  std::string text;
  for (int n = 1; n <= 61; ++n) text += "L" + std::to_string(n) + (n % 2 == 0 ? "\n" : "\r\n");
  writeFile("IN.TXT", text);
  SplitJob job = kJob;
  job.lineRules = LineRules::Linux;
  LineStore store;
  RecordingProgress progress;
  Examination examination = examineInput(job, store, progress);
  EXPECT_EQ(examination.lineCount, 61);
  EXPECT_EQ(splitInput(job, std::move(examination), store, progress, nullptr).linesRead, 61);
  EXPECT_EQ(readFile("ABC001.ASC"), pageBytes(headerLine(1), numberedRange(1, 59)));
  EXPECT_EQ(store.text(61), "L61");
  // Without the setting the same text is cut at the CRs only.
  EXPECT_EQ(examineInput(kJob, store, progress).lineCount, 31);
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
  // Each line holds a NUL, so its text is copied out of the input (a line without one is
  // shown where it lies in the mapped input and costs no memory of the store's own).
  for (int n = 1; n <= 250; ++n)
    text += std::string(width, static_cast<char>('a' + n % 26)).insert(width / 2, 1, '\0') + "\r\n";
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

// An input changed between the passes: the splitting pass takes no more lines than the
// examination counted, so the job's page numbers never reach the temporary page 68 and a
// grown input cannot make two pages of one number.
// Grown after its examination, the input gives the lines counted and tells that it grew;
// cut short, it ends the job; written again with the same text, nothing shows.
TEST(SplitInput, AnInputChangedAfterItsExaminationGivesTheLinesCountedOrFails) {
  struct Case {
    int examined;
    int atSplit;
    bool fails;
    bool grew;
  };
  for (const Case c :
       {Case{4000, 6000, false, true}, Case{130, 70, true, false}, Case{130, 130, false, false}}) {
    SCOPED_TRACE(std::to_string(c.examined) + " -> " + std::to_string(c.atSplit));
    ScratchDirectory dir;
    writeFile("IN.TXT", numberedLines(c.examined));
    // Changed by this process, the input must get no lease (its own open for writing would
    // wait on it): held open for writing, it gets none.
    const files::UniqueFd writer(::open("IN.TXT", O_WRONLY | O_CLOEXEC));
    LineStore store;
    RecordingProgress progress;
    Examination examination = examineInput(kJob, store, progress);
    ASSERT_EQ(examination.outcome, ExamineOutcome::Completed);
    ASSERT_EQ(examination.lineCount, c.examined);
    writeFile("IN.TXT", numberedLines(c.atSplit));
    if (c.fails) {
      const auto e = fatalOf([&] {
        (void)splitInput(kJob, std::move(examination), store, progress, nullptr).linesRead;
      });
      EXPECT_EQ(e.failure(), process::Failure::InputChanged);
      EXPECT_EQ(e.fileName(), "IN.TXT");
      continue;
    }
    files::FolderNames names;
    const SplitOutcome split = splitInput(kJob, std::move(examination), store, progress, &names);
    EXPECT_EQ(split.linesRead, c.examined);
    EXPECT_EQ(split.inputGrew, c.grew);
    completeFinalPage(kJob, store, c.examined, progress, &names);
    // Regular pages 1 .. examined / 60, then the final page numbered one above them.
    const int finalPage = c.examined / kPageLines + 1;
    std::vector<std::string> expected{"IN.TXT"};
    for (int page = 1; page <= finalPage; ++page) expected.push_back(pageName("ABC", page));
    std::vector<std::string> entries = entriesOf(".");
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    const std::string last = readFile(pageName("ABC", finalPage));
    EXPECT_NE(last.find(headerLine(finalPage) + "\r\n"), std::string::npos);
    EXPECT_NE(last.find("L" + std::to_string(c.examined) + "\r\n"), std::string::npos);
    EXPECT_EQ(last.find("L" + std::to_string(c.examined + 1) + "\r\n"), std::string::npos);
  }
}

// Slots beyond the 4,100 of a job are taken as they are filled (a count given that high
// comes only from a test; a large leftover temporary file grows the store the same way).
TEST(SplitInput, TheStoreGrowsPastTheSlotsOfAJob) {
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
  const auto e = fatalOf([&] { (void)splitInput(kJob, kUncounted, store, progress); });
  EXPECT_EQ(e.failure(), process::Failure::FileNotFound);
  EXPECT_EQ(e.fileName(), "IN.TXT");
  EXPECT_EQ(progress.events.back(), "splitStarted IN.TXT");
}

TEST(SplitInput, ALineTooLongEndsThePassAfterTheCompletePages) {
  ScratchDirectory dir;
  writeFile("IN.TXT", numberedLines(65) + std::string(40000, 'x') + "\r\n");
  LineStore store(LineStore::kJobSlots);
  RecordingProgress progress;
  const auto e = fatalOf([&] { (void)splitInput(kJob, kUncounted, store, progress); });
  EXPECT_EQ(e.failure(), process::Failure::LineTooLong);
  EXPECT_EQ(e.fileName(), "IN.TXT");
  EXPECT_EQ(readFile("ABC001.ASC"), pageBytes(headerLine(1), numberedRange(1, 59)));
}

// Records the byte progress of each pass, and whether a page file was open at any report.
class AdvanceRecorder : public RecordingProgress {
 public:
  struct Advance {
    std::uint64_t consumed;
    std::uint64_t size;
  };
  void examineStarted(std::string_view path) override {
    RecordingProgress::examineStarted(path);
    passes.emplace_back();
  }
  void splitStarted(std::string_view path) override {
    RecordingProgress::splitStarted(path);
    passes.emplace_back();
  }
  void inputAdvanced(std::uint64_t consumed, std::uint64_t size) override {
    passes.back().push_back({consumed, size});
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(fd.path(), error).string();
      if (target.ends_with(".ASC")) pageFileOpen = target;
    }
  }
  std::vector<std::vector<Advance>> passes;
  std::string pageFileOpen;
};

// Both passes report their progress at least once per MiB consumed and when the input is
// used up, also inside one line and inside a run of NULs, and never while a page file is
// open. A sparse file of NULs only is one empty line and is passed over at memory speed.
TEST(Passes, ReportTheBytesConsumedAtLeastOncePerMebibyte) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  const auto sparse = [](std::uint64_t size) {
    const int fd = ::open("IN.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  };
  std::string longLine;  // one line of 32,767 characters in 3 MiB of NULs
  for (int i = 0; i < 32767; ++i) longLine += "x" + std::string(96, '\0');
  std::string wide;  // 1,000 lines of 1,500 characters: pages are written between reports
  for (int n = 1; n <= 1000; ++n)
    wide += std::string(1500, static_cast<char>('a' + n % 26)) + "\r\n";
  const struct {
    const char* name;
    std::function<void()> make;
    LineNumber lines;
    std::size_t lastLineLength;
  } cases[] = {
      {"256 MiB of NULs", [&] { sparse(256 * kMiB); }, 1, 0},
      {"one long line among NULs", [&] { writeFile("IN.TXT", longLine); }, 1, 32767},
      {"lines on pages", [&] { writeFile("IN.TXT", wide); }, 1000, 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    c.make();
    const auto size = static_cast<std::uint64_t>(std::filesystem::file_size("IN.TXT"));
    LineStore store;
    AdvanceRecorder progress;
    Examination examination = examineInput(kJob, store, progress);
    ASSERT_EQ(examination.outcome, ExamineOutcome::Completed);
    EXPECT_EQ(examination.lineCount, c.lines);
    EXPECT_EQ(splitInput(kJob, std::move(examination), store, progress, nullptr).linesRead,
              c.lines);
    EXPECT_EQ(store.text(c.lines).size(), c.lastLineLength);
    ASSERT_EQ(progress.passes.size(), 2u);
    for (const auto& pass : progress.passes) {
      std::uint64_t before = 0;
      for (const auto& advance : pass) {
        EXPECT_EQ(advance.size, size);
        EXPECT_GT(advance.consumed, before);
        EXPECT_LE(advance.consumed - before, kMiB);
        before = advance.consumed;
      }
      EXPECT_EQ(before, size) << "the end of the input is reported";
    }
    EXPECT_EQ(progress.pageFileOpen, "") << "a report while a page file was open";
  }
}

// Every line read in either pass reports where it ends in the input, before its count: a
// listener can follow the bytes of a small input line by line, also where the splitting pass
// takes the lines where the examination found them and where it reads them again.
TEST(Passes, EveryLineReportsTheBytesConsumedThroughItsEnd) {
  class LineEnds : public RecordingProgress {
   public:
    void examineStarted(std::string_view path) override {
      RecordingProgress::examineStarted(path);
      passes.emplace_back();
    }
    void splitStarted(std::string_view path) override {
      RecordingProgress::splitStarted(path);
      passes.emplace_back();
    }
    void lineConsumed(std::uint64_t consumed, std::uint64_t size) override {
      passes.back().push_back(consumed);
      EXPECT_EQ(size, expectedSize);
    }
    std::vector<std::vector<std::uint64_t>> passes;
    std::uint64_t expectedSize = 0;
  };
  std::string text;
  std::vector<std::uint64_t> ends;
  for (int n = 1; n <= 130; ++n) {
    text += std::string(static_cast<std::size_t>(n * 7 % 90), 'x');
    if (n % 9 == 0) text += std::string("a\0b", 3);  // read again for its NUL
    text += n % 4 == 0 ? "\r" : "\r\n";
    ends.push_back(text.size());
  }
  ScratchDirectory dir;
  writeFile("IN.TXT", text);
  LineStore store;
  LineEnds progress;
  progress.expectedSize = text.size();
  Examination examination = examineInput(kJob, store, progress);
  ASSERT_EQ(examination.lineCount, 130);
  EXPECT_EQ(splitInput(kJob, std::move(examination), store, progress, nullptr).linesRead, 130);
  ASSERT_EQ(progress.passes.size(), 2u);
  EXPECT_EQ(progress.passes[0], ends);
  EXPECT_EQ(progress.passes[1], ends);
}

// After an examination of the same unchanged input the splitting pass takes the lines from
// where the examination found them; the pages and the remainder are those of a pass that
// reads every line itself.
TEST(SplitInput, LinesTakenWhereTheExaminationFoundThemGiveTheSamePages) {
  // Under the Linux rules: lone CRs and 1Ah inside lines, a long line, CR LF and LF ends.
  std::string linux;
  for (int n = 1; n <= 150; ++n) {
    std::string line = "line " + std::to_string(n);
    if (n % 7 == 0) line += "a\rb\x1a";
    if (n % 13 == 0) line += std::string(30000, 'l');
    linux += line + (n % 5 == 0 ? "\n" : "\r\n");
  }
  std::string mixed;
  for (int n = 1; n <= 150; ++n) {
    std::string line = "line " + std::to_string(n);
    if (n % 7 == 0) line += std::string("a\0b");        // NULs inside: read again
    if (n % 11 == 0) line += "\nx\r";                   // an ordinary LF and CR
    if (n % 13 == 0) line += std::string(70000, '\0');  // a long run of NULs
    mixed += line + (n % 5 == 0 ? "\r" : "\r\n");
  }
  const struct {
    const char* name;
    std::string text;
    LineRules rules;
  } cases[] = {
      {"mixed line ends", mixed, LineRules::Dos},
      {"Linux text", linux, LineRules::Linux},
      {"ends in Ctrl-Z", numberedLines(130) + "\x1a" + numberedLines(10), LineRules::Dos},
      // Pages of LF lines, of CR LF lines and of both, empty lines among them, under the
      // Linux rules: each page taken as the stretch it is, or line by line where it is
      // neither.
      {"pages of LF lines, of CR LF lines and of both",
       [] {
         std::string text;
         for (int n = 1; n <= 400; ++n) {
           const int page = n / 60;
           const bool lf = page % 3 == 0 || (page % 3 == 2 && n % 2 == 0);
           text +=
               (n % 9 == 0 ? std::string() : "line " + std::to_string(n)) + (lf ? "\n" : "\r\n");
         }
         return text;
       }(),
       LineRules::Linux},
      {"LF lines, the last page finished not a full one", test::crlfLines(119, "\n"),
       LineRules::Linux},
      {"LF lines under the DOS rules", test::crlfLines(130, "\n") + numberedLines(70),
       LineRules::Dos},
      {"last line without end", numberedLines(119) + "tail", LineRules::Dos},
      {"last line a lone CR", numberedLines(119) + "\r", LineRules::Linux},
      // Page 2 of lines a hundred times longer than page 1's.
      {"a later page longer",
       numberedLines(59) +
           [] {
             std::string lines;
             for (int n = 60; n <= 125; ++n) lines += std::string(800, 'w') + "\r\n";
             return lines;
           }(),
       LineRules::Dos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SplitJob job = kJob;
    job.lineRules = c.rules;
    job.leastLeasedInput = 0;  // these short texts leased all the same
    std::vector<std::string> pagesRead;
    std::vector<std::string> remainderRead;
    // Read without an examination; examined under a lease on the input; examined without
    // one, refused while the input is open for writing elsewhere (every page checked).
    for (const char* way : {"not examined", "leased", "checked"}) {
      SCOPED_TRACE(way);
      const bool examined = std::string_view(way) != "not examined";
      ScratchDirectory dir;
      writeFile("IN.TXT", c.text);
      files::UniqueFd writer;
      if (std::string_view(way) == "checked") writer.reset(::open("IN.TXT", O_WRONLY | O_CLOEXEC));
      LineStore store;
      RecordingProgress progress;
      LineNumber lines = 0;
      if (examined) {
        Examination examination = examineInput(job, store, progress);
        ASSERT_TRUE(examination.text);
        EXPECT_EQ(examination.text->lease.held(), !writer);
        lines = splitInput(job, std::move(examination), store, progress, nullptr).linesRead;
      } else {
        lines = splitInput(job, kUncounted, store, progress);
      }
      std::vector<std::string> pages;
      for (int k = 1; k <= lines / 60; ++k) pages.push_back(readFile(pageName("ABC", k)));
      std::vector<std::string> remainder;
      for (LineNumber n = 1; n <= lines; ++n) remainder.emplace_back(store.text(n));
      if (!examined) {
        pagesRead = pages;
        remainderRead = remainder;
      } else {
        EXPECT_EQ(pages, pagesRead);
        EXPECT_EQ(remainder, remainderRead);
      }
    }
  }
}

// An input cut short or written over while a pass reads it never crashes the program and
// never gives a page of other text than was counted: the job ends naming the input, the
// pages written before stay complete, and no page holds changed text.
TEST(Passes, AnInputCutOrWrittenOverWhileItIsReadEndsTheJobWithEveryPageWrittenWhole) {
  constexpr std::size_t kWidth = 10000;
  const auto lineText = [](int n, char fill) {
    std::string text = "L" + std::to_string(n);
    return text + std::string(kWidth - text.size(), fill);
  };
  const auto textOf = [&](char fill) {
    std::string whole;
    for (int n = 1; n <= 300; ++n) whole += lineText(n, fill) + "\r\n";
    return whole;
  };
  const auto cutAfter = [&](double lines) {  // leaves that many lines (a fraction: half a line)
    std::filesystem::resize_file("IN.TXT", static_cast<std::uintmax_t>(lines * (kWidth + 2)));
  };
  // The same bytes count, another fill, written in place.
  const auto writeOver = [&] {
    const int fd = ::open("IN.TXT", O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string other = textOf(',');
    ASSERT_EQ(::pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
    ::close(fd);
  };
  const auto page = [&](int k) {
    std::vector<std::string> body;
    for (int n = k == 1 ? 1 : 60 * (k - 1); n <= 60 * k - 1; ++n) body.push_back(lineText(n, '.'));
    return pageBytes(headerLine(k), body);
  };

  struct ActWhen : RecordingProgress {
    std::string when;  // "counted N", "read N" or "page NAME"
    std::function<void()> act;
    void lineCounted(std::int32_t n) override { fire("counted " + std::to_string(n)); }
    void lineRead(std::int32_t n) override { fire("read " + std::to_string(n)); }
    void pageFileStarted(std::string_view name) override { fire("page " + std::string(name)); }
    void fire(const std::string& now) {
      if (now == when && act) std::exchange(act, nullptr)();
    }
  };
  const struct {
    const char* name;
    bool examined;  // the splitting pass follows an examination
    const char* when;
    std::function<void()> act;
    int pagesWhole;  // pages 1 .. pagesWhole complete, none after them
  } cases[] = {
      {"cut while the lines are counted", false, "counted 50", [&] { cutAfter(100.5); }, 0},
      {"cut before the page in progress", true, "read 130", [&] { cutAfter(70.5); }, 2},
      {"cut inside the page in progress", true, "read 100", [&] { cutAfter(90.5); }, 1},
      {"cut while a page is written", true, "page ABC002.ASC", [&] { cutAfter(70); }, 2},
      {"cut, not examined", false, "read 100", [&] { cutAfter(90.5); }, 1},
      {"written over inside the page in progress", true, "read 100", writeOver, 1},
      {"written over while a page is written", true, "page ABC002.ASC", writeOver, 2},
      {"written over before the lines after the pages", true, "read 290", writeOver, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    writeFile("IN.TXT", textOf('.'));
    // Changed by this process: held open for writing, the input gets no lease.
    const files::UniqueFd writer(::open("IN.TXT", O_WRONLY | O_CLOEXEC));
    LineStore store;
    ActWhen progress;
    const bool counting = std::string_view(c.when).starts_with("counted");
    if (counting) {
      progress.when = c.when;
      progress.act = c.act;
    }
    const auto e = fatalOf([&] {
      if (!c.examined && !counting) {
        progress.when = c.when;
        progress.act = c.act;
        (void)splitInput(kJob, kUncounted, store, progress);
        return;
      }
      Examination examination = examineInput(kJob, store, progress);
      progress.when = c.when;
      progress.act = c.act;
      (void)splitInput(kJob, std::move(examination), store, progress, nullptr).linesRead;
    });
    EXPECT_EQ(e.failure(), process::Failure::InputChanged);
    EXPECT_EQ(e.fileName(), "IN.TXT");
    for (int k = 1; k <= c.pagesWhole; ++k) EXPECT_EQ(readFile(pageName("ABC", k)), page(k));
    EXPECT_EQ(entriesOf(".").size(), 1u + static_cast<std::size_t>(c.pagesWhole));
  }
}

// Under a lease on the input, another process that opens it for writing (or cuts it) while
// a page is written is held until the job has digested the pages it left undigested and
// given the lease up; then the job goes on checking each page as it would without a lease:
// growth leaves the pages as counted, a changed byte or a cut ends the job after the pages
// before it, each complete.
TEST(Passes, AWriterUnderTheLeaseIsHeldUntilTheRestIsDigestedThenChecked) {
  constexpr std::size_t kWidth = 10000;
  const auto lineText = [](int n, char fill) {
    std::string text = "L" + std::to_string(n);
    return text + std::string(kWidth - text.size(), fill);
  };
  std::string original;
  for (int n = 1; n <= 300; ++n) original += lineText(n, '.') + "\r\n";
  const auto page = [&](int k) {
    std::vector<std::string> body;
    for (int n = k == 1 ? 1 : 60 * (k - 1); n <= 60 * k - 1; ++n) body.push_back(lineText(n, '.'));
    return pageBytes(headerLine(k), body);
  };
  const auto offsetOf = [](int line) {
    return static_cast<off_t>(line - 1) * static_cast<off_t>(kWidth + 2);
  };
  // Starts the change from another process once page 2 is begun, and waits for it to be
  // made once page 3 is (which was checked before it).
  struct ChangeBetweenPages : RecordingProgress {
    std::function<void()> act;
    std::optional<test::HeldWriter> writer;
    bool held = false;
    void pageFileStarted(std::string_view name) override {
      if (name == pageName("ABC", 2)) {
        writer.emplace(::getpid(), "IN.TXT", act);
        held = writer->held();
      }
      if (name == pageName("ABC", 3)) {
        EXPECT_TRUE(writer->finished());
      }
    }
  };
  const struct {
    const char* name;
    std::function<void()> act;
    bool fails;
  } cases[] = {
      {"lines appended",
       [] {
         const int fd = ::open("IN.TXT", O_WRONLY | O_APPEND | O_CLOEXEC);
         EXPECT_EQ(::write(fd, "more\r\n", 6), 6);
         ::close(fd);
       },
       false},
      {"a byte of page 4 written over",
       [&] {
         const int fd = ::open("IN.TXT", O_WRONLY | O_CLOEXEC);
         EXPECT_EQ(::pwrite(fd, ",", 1, offsetOf(200) + 50), 1);
         ::close(fd);
       },
       true},
      {"cut inside page 4", [&] { EXPECT_EQ(::truncate("IN.TXT", offsetOf(200) + 50), 0); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    writeFile("IN.TXT", original);
    LineStore store;
    ChangeBetweenPages progress;
    progress.act = c.act;
    Examination examination = examineInput(kJob, store, progress);
    ASSERT_TRUE(examination.text);
    ASSERT_TRUE(examination.text->lease.held());
    if (c.fails) {
      const auto e = fatalOf([&] {
        (void)splitInput(kJob, std::move(examination), store, progress, nullptr).linesRead;
      });
      EXPECT_EQ(e.failure(), process::Failure::InputChanged);
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(readFile(pageName("ABC", k)), page(k));
      EXPECT_EQ(entriesOf(".").size(), 4u);
    } else {
      const SplitOutcome split = splitInput(kJob, std::move(examination), store, progress, nullptr);
      EXPECT_EQ(split.linesRead, 300);
      EXPECT_TRUE(split.inputGrew);
      for (int k = 1; k <= 4; ++k) EXPECT_EQ(readFile(pageName("ABC", k)), page(k));
    }
    EXPECT_TRUE(progress.held) << "the writer was not held by the lease";
  }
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
      (void)examineInput(kJob, store, progress);
    } catch (const files::FatalError& e) {
      code = e.failure() == process::Failure::PermissionDenied && e.fileName() == "IN.TXT" ? 0 : 2;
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
  const auto e = fatalOf([&] { (void)splitInput(job, kUncounted, store, progress); });
  EXPECT_EQ(e.failure(), process::Failure::DiskFull);
  EXPECT_EQ(e.fileName(), "ABC002.ASC");
  EXPECT_EQ(readFile("ABC001.ASC"),
            pageBytes(headerLine(1), std::vector<std::string>(lines.begin(), lines.begin() + 59)));
}

}  // namespace
}  // namespace splintra::engine
