#include "files/unnamed_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/text_file.h"
#include "testing/file_helpers.h"
#include "testing/scratch_directory.h"

namespace splintra::files {
namespace {

using test::ScratchDirectory;

// Keeps every byte but those equal to `dropped`, adds `last` at the end of the stream, and
// ends after `endAfter` pieces.
class TestFilter final : public CopyFilter {
 public:
  explicit TestFilter(char dropped = '\0', std::string last = "", int endAfter = -1)
      : dropped_(dropped), last_(std::move(last)), left_(endAfter) {}
  std::string_view pass(std::string_view raw) override {
    kept_.clear();
    for (const char c : raw) {
      if (c != dropped_) kept_ += c;
    }
    if (left_ > 0) --left_;
    return kept_;
  }
  bool ended() const override { return left_ == 0; }
  std::string_view finish() override { return last_; }

 private:
  char dropped_;
  std::string last_;
  int left_;
  std::string kept_;
};

// The text of a pipe is kept as the filter has it, readable again by its path, and the
// folder gains no entry.
TEST(UnnamedFileTest, KeepsWhatThePipeCarriesWithoutANameInTheFolder) {
  ScratchDirectory folder;
  UnnamedFile file;
  ASSERT_TRUE(file.create(folder.path()));
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const std::string text = "a\r\nb\r\n" + std::string(300000, 'x');
  if (::fork() == 0) {
    ::close(pipe[0]);
    (void)!::write(pipe[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::size_t pieces = 0;
  bool readFailed = true;
  TestFilter dropX('x', "end");
  EXPECT_EQ(
      file.copyFrom(
          pipe[0], dropX, [&](std::string_view, std::size_t) { return ++pieces > 0; }, readFailed),
      0);
  EXPECT_FALSE(readFailed);
  ::close(pipe[0]);
  EXPECT_GE(pieces, 1u);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  auto input = TextInput::open(file.path());
  std::string back;
  while (!input.atEnd()) {
    back.append(reinterpret_cast<const char*>(input.data()), input.available());
    input.consume(input.available());
  }
  EXPECT_EQ(back, "a\r\nb\r\nend");
}

// The copy stops reading when the caller or the filter says so.
TEST(UnnamedFileTest, StopsWhenTold) {
  ScratchDirectory folder;
  const std::string source = folder / "source";
  test::writeFile(source, std::string(1 << 20, 'y'));
  for (const bool byFilter : {false, true}) {
    SCOPED_TRACE(byFilter ? "the filter" : "the caller");
    UnnamedFile file;
    ASSERT_TRUE(file.create(folder.path()));
    const int from = ::open(source.c_str(), O_RDONLY);
    bool readFailed = false;
    int pieces = 0;
    TestFilter filter('\0', "never", byFilter ? 2 : -1);
    EXPECT_EQ(
        file.copyFrom(
            from, filter, [&](std::string_view, std::size_t) { return ++pieces < 2 || byFilter; },
            readFailed),
        0);
    EXPECT_EQ(pieces, 2);
    const off_t kept = ::lseek(file.descriptor(), 0, SEEK_END);
    EXPECT_EQ(kept, ::lseek(from, 0, SEEK_CUR)) << "all that was read, and nothing else";
    EXPECT_LT(kept, 1 << 20);
    ::close(from);
  }
}

// Where the folder cannot hold it (here: no folder at all), the file is made in memory.
TEST(UnnamedFileTest, FallsBackToMemory) {
  UnnamedFile file;
  ASSERT_TRUE(file.create("/nonexistent-folder-of-splintra"));
  EXPECT_EQ(::write(file.descriptor(), "z", 1), 1);
  EXPECT_EQ(test::readFile(file.path()), "z");
}

}  // namespace
}  // namespace splintra::files
