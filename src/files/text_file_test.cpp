#include "files/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/fatal_error.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::files {
namespace {

using test::CurrentDirectoryGuard;
using test::entriesOf;
using test::isRegularFile;
using test::readFile;
using test::ScratchDirectory;
using test::writeFile;

// Runs body and gives the FatalError it raised; fails the test when it raised none.
template <typename Body>
FatalError fatalErrorOf(Body&& body) {
  try {
    body();
  } catch (const FatalError& error) {
    return error;
  }
  ADD_FAILURE() << "no FatalError raised";
  return FatalError(process::Failure::DeviceIoError, "<none>");
}

std::string readAll(TextInput& input, std::size_t step) {
  std::string text;
  while (!input.atEnd()) {
    EXPECT_GT(input.available(), 0u);
    const std::size_t count = std::min(step, input.available());
    text.append(reinterpret_cast<const char*>(input.data()), count);
    input.consume(count);
  }
  return text;
}

// Every byte value, CR LF, NUL and Ctrl-Z among them, in a text longer than any small buffer.
std::string sampleBytes() {
  std::string bytes;
  for (int round = 0; round < 40; ++round) {
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>((value + round) % 256);
    bytes += "line of text\r\n";
  }
  return bytes;
}

class TextFileTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch_;
  CurrentDirectoryGuard inScratch_{scratch_.path()};
};

TEST_F(TextFileTest, WhatIsWrittenReadsBackByteForByteWhateverTheBufferSizes) {
  const std::string bytes = sampleBytes();
  for (std::size_t writeBuffer : {std::size_t{1}, std::size_t{3}, kDefaultWriteBuffer}) {
    TextOutput output = TextOutput::create("ROUND.TXT", writeBuffer);
    // Pieces of changing length cross the buffer's end in every way.
    for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece % 97 + 1) {
      output.write(std::string_view(bytes).substr(at, piece));
    }
    output.close();
    ASSERT_EQ(readFile("ROUND.TXT"), bytes) << "write buffer " << writeBuffer;

    for (std::size_t readBuffer :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, kDefaultReadBuffer}) {
      for (std::size_t step : {std::size_t{1}, std::size_t{5}, std::size_t{100000}}) {
        TextInput input = TextInput::open("ROUND.TXT", readBuffer);
        EXPECT_EQ(readAll(input, step), bytes) << "read buffer " << readBuffer << " step " << step;
        EXPECT_TRUE(input.atEnd());
      }
    }
  }
}

TEST_F(TextFileTest, WriteLineEndsEveryLineWithCrLf) {
  TextOutput output = TextOutput::create("LINES.TXT");
  output.writeLine("first");
  output.writeLine("");
  output.writeLine("third");
  output.close();
  EXPECT_EQ(readFile("LINES.TXT"), "first\r\n\r\nthird\r\n");
}

TEST_F(TextFileTest, WriteLinesWritesWhatWriteLineWouldAroundBufferedBytes) {
  // Short, empty and long texts (around the size from which texts are not copied), and
  // more pieces than one gathered write takes.
  std::vector<std::string> texts = {"short",
                                    "",
                                    std::string(kDirectWriteText - 1, 'a'),
                                    std::string(kDirectWriteText, 'b'),
                                    "",
                                    std::string(3 * kDirectWriteText + 7, 'c'),
                                    "tail"};
  for (int i = 0; i < 700; ++i) {
    texts.push_back(std::string(kDirectWriteText + static_cast<std::size_t>(i),
                                static_cast<char>('A' + i % 26)));
  }
  texts.push_back("last");
  std::string expected = "before|";
  for (const auto& t : texts) expected += t + "\r\n";
  expected += "|after";

  for (std::size_t buffer :
       {std::size_t{1}, std::size_t{3}, std::size_t{100}, kDefaultWriteBuffer}) {
    std::vector<std::string> copies = texts;
    TextOutput output = TextOutput::create("GATHER.TXT", buffer);
    output.write("before|");
    output.writeLines(std::vector<std::string_view>(copies.begin(), copies.end()));
    // The texts are the caller's again as soon as the call returns.
    for (auto& c : copies) c.assign(c.size(), '#');
    output.write("|after");
    output.close();
    EXPECT_EQ(readFile("GATHER.TXT"), expected) << "write buffer " << buffer;
  }

  TextOutput none = TextOutput::create("NONE.TXT");
  none.writeLines({});
  none.close();
  EXPECT_EQ(readFile("NONE.TXT"), "");
}

TEST_F(TextFileTest, AReaderOverMemoryHandsOutItsBytesAsAFileReaderDoes) {
  const std::string bytes = sampleBytes();
  for (std::size_t window : {std::size_t{1}, std::size_t{7}, kDefaultReadBuffer}) {
    TextInput input = TextInput::fromMemory("MEM.TXT", bytes.data(), bytes.size(), window);
    EXPECT_EQ(input.size(), bytes.size());
    EXPECT_EQ(readAll(input, 5), bytes) << "window " << window;
    EXPECT_EQ(input.consumed(), bytes.size());
  }
}

TEST_F(TextFileTest, AnEmptyFileIsAtEndAtOnce) {
  writeFile("EMPTY.TXT", "");
  TextInput input = TextInput::open("EMPTY.TXT");
  EXPECT_TRUE(input.atEnd());
  EXPECT_EQ(input.available(), 0u);
}

TEST_F(TextFileTest, NamesAreFoundWithoutRegardToCaseBlanksOrDrive) {
  std::filesystem::create_directory("Docs");
  writeFile("Docs/Report.txt", "text\r\n");
  const std::string absolute = scratch_ / "DOCS/REPORT.TXT";
  std::string dosAbsolute = "C:" + absolute;
  for (char& c : dosAbsolute) c = c == '/' ? '\\' : c;

  const std::string onDisk = scratch_ / "Docs/Report.txt";
  const struct {
    std::string given;
    std::string shown;  // the name failures while reading carry: as it is on disk
  } cases[] = {
      {"DOCS/REPORT.TXT", "Docs/Report.txt"},
      {"docs\\report.TXT  ", "Docs/Report.txt"},
      {"C:DOCS\\REPORT.TXT", "Docs/Report.txt"},
      {"./docs/../DOCS/report.txt", "./Docs/../Docs/Report.txt"},
      {absolute, onDisk},
      {dosAbsolute, onDisk},
  };
  for (const auto& c : cases) {
    TextInput input = TextInput::open(c.given);
    EXPECT_EQ(input.name(), c.shown) << c.given;
    EXPECT_EQ(readAll(input, 1000), "text\r\n") << c.given;
  }
  // The name carried in errors is the name as given, cut and without its trailing blanks.
  EXPECT_EQ(fatalErrorOf([] { TextInput::open("DOCS/NONE.TXT   "); }).fileName(), "DOCS/NONE.TXT");
}

TEST_F(TextFileTest, MissingFilesAndDirectoriesAreNamedAsSuch) {
  writeFile("PLAIN.TXT", "x");
  const struct {
    const char* name;
    process::Failure failure;
  } cases[] = {
      {"MISSING.TXT", process::Failure::FileNotFound},
      {"", process::Failure::FileNotFound},
      {"NODIR/FILE.TXT", process::Failure::PathNotFound},
      {"NODIR\\DEEPER\\FILE.TXT", process::Failure::PathNotFound},
      {"PLAIN.TXT/FILE.TXT", process::Failure::PathNotFound},  // a file where a directory should be
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fatalErrorOf([&] { TextInput::open(c.name); }).failure(), c.failure) << c.name;
    if (c.failure != process::Failure::FileNotFound) {
      EXPECT_EQ(fatalErrorOf([&] { TextOutput::create(c.name); }).failure(), c.failure) << c.name;
      EXPECT_EQ(fatalErrorOf([&] { TextOutput::append(c.name); }).failure(), c.failure) << c.name;
    }
  }
}

TEST_F(TextFileTest, ReadingRefusesDirectoriesAndFifosWithoutBlocking) {
  std::filesystem::create_directory("SUBDIR");
  ASSERT_EQ(::mkfifo("PIPE", 0644), 0);
  for (const char* name : {"SUBDIR", "subdir/", "PIPE", "."}) {
    // A FIFO opened the plain way would wait here for a writer that never comes.
    EXPECT_EQ(fatalErrorOf([&] { TextInput::open(name); }).failure(),
              process::Failure::PermissionDenied)
        << name;
  }
}

TEST_F(TextFileTest, CreateReplacesTheEntryOfTheNameInAnyCase) {
  writeFile("abc001.asc", "old text that is longer than the new");
  TextOutput output = TextOutput::create("ABC001.ASC");
  output.write("new");
  output.close();
  EXPECT_EQ(entriesOf("."), std::vector<std::string>{"ABC001.ASC"});
  EXPECT_EQ(readFile("ABC001.ASC"), "new");
}

TEST_F(TextFileTest, ReadOnlyFilesAndDirectoriesAreNeverReplaced) {
  // The process runs as root here, which the file system would let through.
  writeFile("locked.asc", "keep");
  ASSERT_EQ(::chmod("locked.asc", 0444), 0);
  std::filesystem::create_directory("ABC002.ASC");

  for (const char* name : {"LOCKED.ASC", "abc002.asc"}) {
    EXPECT_EQ(fatalErrorOf([&] { TextOutput::create(name); }).failure(),
              process::Failure::PermissionDenied)
        << name;
    EXPECT_EQ(fatalErrorOf([&] { TextOutput::append(name); }).failure(),
              process::Failure::PermissionDenied)
        << name;
  }
  EXPECT_EQ(readFile("locked.asc"), "keep");
  EXPECT_TRUE(std::filesystem::is_directory("ABC002.ASC"));
}

TEST_F(TextFileTest, LinksUnderTheNameAreNeverFollowed) {
  writeFile("target.txt", "secret");
  ASSERT_EQ(::symlink("target.txt", "ABC001.ASC"), 0);
  ASSERT_EQ(::symlink("elsewhere.txt", "abc002.asc"), 0);  // dangling
  ASSERT_EQ(::symlink("target.txt", "ABC003.ASC"), 0);

  // Create removes the link itself and makes a plain file in its place.
  for (const char* name : {"ABC001.ASC", "ABC002.ASC"}) {
    TextOutput output = TextOutput::create(name);
    output.write("page");
    output.close();
    EXPECT_TRUE(isRegularFile(name)) << name;
    EXPECT_EQ(readFile(name), "page");
  }
  EXPECT_FALSE(std::filesystem::exists("elsewhere.txt"));

  // Append refuses a link.
  EXPECT_EQ(fatalErrorOf([] { TextOutput::append("abc003.asc"); }).failure(),
            process::Failure::PermissionDenied);
  EXPECT_EQ(readFile("target.txt"), "secret");
}

TEST_F(TextFileTest, AppendAddsToTheFileOfTheNameInAnyCaseOrCreatesIt) {
  {
    TextOutput output = TextOutput::append("ABC068.ASC");
    output.writeLine("one");
    output.close();
  }
  {
    TextOutput output = TextOutput::append("abc068.ASC ");
    output.writeLine("two");
    output.close();
  }
  EXPECT_EQ(entriesOf("."), std::vector<std::string>{"ABC068.ASC"});
  EXPECT_EQ(readFile("ABC068.ASC"), "one\r\ntwo\r\n");
  // Failures name the file as it is on disk; a new file as it was asked for.
  writeFile("abc067.asc", "");
  EXPECT_EQ(TextOutput::append("ABC067.ASC").name(), "abc067.asc");
  EXPECT_EQ(TextOutput::create("ABC067.ASC").name(), "ABC067.ASC");
}

TEST_F(TextFileTest, OverlongNamesAreCutTo79Characters) {
  const std::string longName(90, 'N');
  TextOutput output = TextOutput::create(longName);
  output.close();
  EXPECT_EQ(entriesOf("."), std::vector<std::string>{std::string(79, 'N')});
  TextInput input = TextInput::open(std::string(79, 'n') + "IGNORED");
  EXPECT_TRUE(input.atEnd());
}

TEST_F(TextFileTest, ADestroyedOutputKeepsWhatWasWritten) {
  {
    TextOutput output = TextOutput::create("KEPT.TXT");
    output.write("buffered");
    TextOutput moved = std::move(output);
    moved.write(" text");
    // Assigning over an output first writes out what it had buffered, to its own file.
    TextOutput other = TextOutput::create("OTHER.TXT");
    other.write("other");
    other = std::move(moved);
    EXPECT_EQ(readFile("OTHER.TXT"), "other");
    other.write("!");
  }
  EXPECT_EQ(readFile("KEPT.TXT"), "buffered text!");
}

std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST_F(TextFileTest, AReaderHandedOnGoesOnWhereItWasAndTheOneLeftHasEnded) {
  writeFile("IN.TXT", std::string(10000, 'x') + "end");
  const std::size_t before = openDescriptors();
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped" : "read");
    TextInput input = mapped ? TextInput::map("IN.TXT", 4096) : TextInput::open("IN.TXT", 4096);
    ASSERT_FALSE(input.atEnd());
    input.consume(input.available());
    TextInput taken = std::move(input);
    EXPECT_TRUE(input.atEnd());
    EXPECT_FALSE(input.contiguous());
    EXPECT_EQ(taken.consumed(), 4096U);
    EXPECT_EQ(taken.contiguous(), mapped);
    // Assigning over a reader closes the one it held.
    TextInput other = TextInput::open("IN.TXT");
    other = std::move(taken);
    EXPECT_EQ(readAll(other, 3000).size(), 10003U - 4096U);
    EXPECT_EQ(openDescriptors(), before + 1);
  }
  EXPECT_EQ(openDescriptors(), before);
}

// A descriptor handed to the reader stays its owner's: it is read from its first byte
// wherever its offset stands (here at the end of what was just written through it, as with
// a stream's copy), failures name the file as the caller names it, and closing the reader
// leaves the descriptor open.
TEST_F(TextFileTest, AMappedDescriptorIsReadFromItsStartAndStaysItsOwners) {
  const std::string text = sampleBytes();
  for (const bool emptyWhenMapped : {false, true}) {
    SCOPED_TRACE(emptyWhenMapped ? "read (empty when mapped)" : "mapped");
    const UniqueFd fd(::open("COPY.TXT", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd.valid());
    const auto writeText = [&] {
      ASSERT_EQ(::write(fd.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    if (!emptyWhenMapped) writeText();
    TextInput input = TextInput::map(fd.get(), "the copy", 4096);
    if (emptyWhenMapped) writeText();  // read as it grows, as a file opened anew would be
    EXPECT_EQ(input.contiguous(), !emptyWhenMapped);
    EXPECT_EQ(readAll(input, 1000), text);
    input.rewind();
    EXPECT_EQ(readAll(input, 3000), text);
    EXPECT_EQ(input.name(), "the copy");
    input.close();
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), static_cast<off_t>(text.size()));
  }
  std::filesystem::create_directory("SUB");
  const UniqueFd folder(::open("SUB", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const FatalError error = fatalErrorOf([&] { (void)TextInput::map(folder.get(), "SUB NAMED"); });
  EXPECT_EQ(error.failure(), process::Failure::PermissionDenied);
  EXPECT_EQ(error.fileName(), "SUB NAMED");
}

TEST_F(TextFileTest, AShortMappedFileKeepsItsBytesWhateverHappensToTheFileAfter) {
  const std::string text = sampleBytes();
  const UniqueFd fd(::open("SHORT.TXT", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  ASSERT_TRUE(fd.valid());
  ASSERT_EQ(::write(fd.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  TextInput input = TextInput::map(fd.get(), "SHORT.TXT", 4096);
  ASSERT_TRUE(input.contiguous());
  const std::string other(text.size() / 2, 'x');
  ASSERT_EQ(::pwrite(fd.get(), other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
  ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(other.size())), 0);
  EXPECT_EQ(readAll(input, 1000), text);
  EXPECT_EQ(input.mappingFault(), MappingFault::None);
  EXPECT_EQ(input.sizeNow(), other.size());  // the file as it is now, for the job's checks
  input.close();
  EXPECT_FALSE(input.contiguous());
  EXPECT_TRUE(input.atEnd());
}

// A small tmpfs mounted for one test and unmounted after it.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& directory) : directory_(directory) {
    std::filesystem::create_directory(directory_);
    if (::mount("tmpfs", directory_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0) {
      mounted_ = true;
    } else {
      error_ = errno;
    }
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  int error() const { return error_; }

 private:
  std::string directory_;
  bool mounted_ = false;
  int error_ = 0;
};

TEST_F(TextFileTest, AFullDiskEndsWritingWithDiskFullAndKeepsWhatWasFlushed) {
  SmallFileSystem disk(scratch_ / "disk");
  if (!disk.mounted()) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(disk.error())
                 << "); a full disk cannot be shown";
  }
  constexpr std::size_t kBuffer = 4096;
  std::string bytes;
  while (bytes.size() < 256 * 1024) bytes += "line " + std::to_string(bytes.size()) + "\r\n";
  const std::string name = scratch_ / "disk/ABC001.ASC";

  std::size_t flushed = 0;
  {
    TextOutput output = TextOutput::create(name, kBuffer);
    const FatalError error = fatalErrorOf([&] {
      // Each piece fills the buffer exactly, so each write is flushed whole before the next.
      for (std::size_t at = 0; at < bytes.size(); at += kBuffer) {
        output.write(std::string_view(bytes).substr(at, kBuffer));
        flushed = at + kBuffer;
      }
    });
    EXPECT_EQ(error.failure(), process::Failure::DiskFull);
    EXPECT_EQ(error.fileName(), name);
  }
  ASSERT_GT(flushed, 0u);
  const std::string onDisk = readFile(name);
  EXPECT_GE(onDisk.size(), flushed);
  EXPECT_LT(onDisk.size(), bytes.size());
  EXPECT_EQ(onDisk, bytes.substr(0, onDisk.size()));

  // Long texts written without the buffer fail the same way.
  {
    const std::string third = scratch_ / "disk/ABC003.ASC";
    TextOutput output = TextOutput::create(third, kBuffer);
    const std::vector<std::string_view> lines(4, std::string_view(bytes).substr(0, 32000));
    const FatalError error = fatalErrorOf([&] { output.writeLines(lines); });
    EXPECT_EQ(error.failure(), process::Failure::DiskFull);
    EXPECT_EQ(error.fileName(), third);
  }

  // With the disk full, bytes still buffered fail at close rather than vanishing.
  const std::string second = scratch_ / "disk/ABC002.ASC";
  TextOutput output = TextOutput::create(second, kBuffer);
  output.write("a few bytes");
  const FatalError atClose = fatalErrorOf([&] { output.close(); });
  EXPECT_EQ(atClose.failure(), process::Failure::DiskFull);
  EXPECT_EQ(atClose.fileName(), second);
}

}  // namespace
}  // namespace splintra::files
