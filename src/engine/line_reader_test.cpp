#include "engine/line_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/fatal_error.h"
#include "testing/file_helpers.h"
#include "testing/line_model.h"
#include "testing/scratch_directory.h"

namespace splintra::engine {
namespace {

using ScratchDirectory = test::EnteredScratchDirectory;
using test::writeFile;
using Lines = std::vector<std::string>;

const std::size_t kBufferSizes[] = {1, 2, 3, 7, 64 * 1024};

// Every line of the file, read with the given buffer size.
Lines readAll(const std::string& path, std::size_t bufferSize, LineRules rules = LineRules::Dos) {
  auto input = files::TextInput::open(path, bufferSize);
  Lines lines;
  while (!atTextEnd(input, rules)) {
    lines.emplace_back();
    readTextLine(input, lines.back(), rules);
  }
  input.close();
  return lines;
}

int skipAll(const std::string& path, std::size_t bufferSize, LineRules rules = LineRules::Dos) {
  auto input = files::TextInput::open(path, bufferSize);
  int count = 0;
  while (!atTextEnd(input, rules)) {
    skipTextLine(input, rules);
    ++count;
  }
  return count;
}

std::string show(const std::string& bytes) {
  std::string s;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      s += hex;
    }
  }
  return s;
}

struct LineCase {
  std::string bytes;
  Lines lines;
};

using namespace std::string_literals;

const LineCase kLineCases[] = {
    {""s, {}},
    {"A\r\nB\r\n"s, {"A", "B"}},
    {"A\rB"s, {"A", "B"}},
    {"A\r\r\nB"s, {"A", "", "B"}},
    {"A\nB\r\n"s, {"A\nB"}},
    {"A\n\r\nB\r\n"s, {"A\n\r\nB"}},
    {"\x1a"s
     "A\r\n"s,
     {}},
    // line ends
    {"A"s, {"A"}},
    {"A\r"s, {"A"}},
    {"A\r\n"s, {"A"}},
    {"\r\n"s, {""}},
    {"\r"s, {""}},
    {"\r\r"s, {"", ""}},
    {"\r\n\r\n"s, {"", ""}},
    {"A\r\rB"s, {"A", "", "B"}},
    {"A\r\n\nB"s, {"A", "\nB"}},
    {"A\r\n\r\nB"s, {"A", "", "B"}},
    // LF only: one line holding the LFs
    {"A\nB\nC\n"s, {"A\nB\nC\n"}},
    {"\n"s, {"\n"}},
    {"\n\r\n"s, {"\n\r\n"}},
    // a CR after an ordinary LF (or a run of them) is ordinary; the next CR ends the line
    {"A\n\rB\r"s, {"A\n\rB"}},
    {"A\n\n\rB"s, {"A\n\n\rB"}},
    {"A\n\r\rB"s, {"A\n\r", "B"}},
    {"A\n\r\r\nB"s, {"A\n\r", "B"}},
    {"A\n\r\n\rB"s, {"A\n\r\n\rB"}},
    // Ctrl-Z ends the text wherever it stands
    {"AB\x1a"
     "CD\r\n"s,
     {"AB"}},
    {"A\r\n\x1a"s, {"A"}},
    {"A\r\x1a\n"s, {"A"}},
    {"A\r\n\x1a\r\n"s, {"A"}},
    {"A\n\x1a\r"s, {"A\n"}},
    // NUL bytes vanish but count as bytes read
    {"A\0B\r\n"s, {"AB"}},
    {"\0\0\r\n"s, {""}},
    {"\0"s, {""}},
    {"A\r\n\0"s, {"A", ""}},
    {"\0\x1a"s, {""}},
    // a NUL between CR and LF, or between an ordinary LF and a CR, separates them
    {"A\r\0\nB"s, {"A", "\nB"}},
    {"A\n\0\rB"s, {"A\n", "B"}},
    // other control characters are ordinary
    {"\tA\x1b\x19\r\n"s, {"\tA\x1b\x19"}},
    {"\xff\x80\x1b\r\n"s, {"\xff\x80\x1b"}},
};

TEST(ReadTextLine, FollowsTheLineRulesAtEveryBufferSize) {
  ScratchDirectory dir;
  for (const auto& c : kLineCases) {
    writeFile("IN.TXT", c.bytes);
    EXPECT_EQ(reference::modelLines(c.bytes).lines, c.lines) << "model, bytes " << show(c.bytes);
    for (std::size_t size : kBufferSizes) {
      EXPECT_EQ(readAll("IN.TXT", size), c.lines)
          << "bytes " << show(c.bytes) << ", buffer " << size;
      EXPECT_EQ(skipAll("IN.TXT", size), static_cast<int>(c.lines.size()))
          << "bytes " << show(c.bytes) << ", buffer " << size;
    }
  }
}

// The Linux rules: an LF ends a line and takes a CR right before it along; any other CR,
// and 1Ah, are characters of the line.
const LineCase kLinuxLineCases[] = {
    {""s, {}},
    {"a\nb\n"s, {"a", "b"}},
    {"a\nb"s, {"a", "b"}},
    {"a\r\nb\rc\nd"s, {"a", "b\rc", "d"}},
    {"\n\n"s, {"", ""}},
    {"\r\n"s, {""}},
    {"a\r\n\r\n"s, {"a", ""}},
    {"a\r\r\n"s, {"a\r"}},  // CR CR LF: the first CR is the line's
    {"a\r"s, {"a\r"}},      // a lone CR at the end of the text
    {"\r"s, {"\r"}},
    {"\r\r"s, {"\r\r"}},
    {"a\n\rb"s, {"a", "\rb"}},
    {"a\x1a"
     "b\n\x1a"s,
     {"a\x1a"
      "b",
      "\x1a"}},
    {"\t\xff\x80\x1b\r\n"s, {"\t\xff\x80\x1b"}},
};

TEST(ReadTextLine, UnderTheLinuxRulesLinesEndAtLf) {
  ScratchDirectory dir;
  for (const auto& c : kLinuxLineCases) {
    writeFile("IN.TXT", c.bytes);
    EXPECT_EQ(reference::modelLines(c.bytes, kMaxLineLength, LineRules::Linux).lines, c.lines)
        << "model, bytes " << show(c.bytes);
    for (std::size_t size : kBufferSizes) {
      EXPECT_EQ(readAll("IN.TXT", size, LineRules::Linux), c.lines)
          << "bytes " << show(c.bytes) << ", buffer " << size;
      EXPECT_EQ(skipAll("IN.TXT", size, LineRules::Linux), static_cast<int>(c.lines.size()))
          << "bytes " << show(c.bytes) << ", buffer " << size;
    }
  }
  // The limit stays: LF-ended lines of 32,767 bytes pass (a CR before the LF is not one of
  // them), one more is too long.
  writeFile("IN.TXT", std::string(kMaxLineLength, 'x') + "\r\n" + std::string(kMaxLineLength, 'y'));
  EXPECT_EQ(readAll("IN.TXT", 4096, LineRules::Linux).size(), 2u);
  writeFile("IN.TXT", "a\n" + std::string(kMaxLineLength, 'x') + "\r\r\n");
  EXPECT_THROW(skipAll("IN.TXT", 4096, LineRules::Linux), files::FatalError);
}

// Under the Linux rules a NUL anywhere refuses the text, at the NUL's offset, whichever
// way the lines are read; under the DOS rules it is dropped.
TEST(ReadTextLine, UnderTheLinuxRulesANulIsBinary) {
  ScratchDirectory dir;
  const struct {
    std::string bytes;
    std::uint64_t offset;
  } cases[] = {
      {"\0"s, 0},
      {"ab\n\0"s, 3},
      {"abc\0"s, 3},
      {"a\r\0\n"s, 2},
      {"a\nb\n" + std::string(100000, 'x') + "\0"s, 100004},  // in a line too long
  };
  for (const auto& c : cases) {
    writeFile("IN.TXT", c.bytes);
    EXPECT_TRUE(reference::modelLines(c.bytes, kMaxLineLength, LineRules::Linux).binary);
    EXPECT_EQ(reference::modelLines(c.bytes, kMaxLineLength, LineRules::Linux).nulOffset, c.offset);
    for (std::size_t size : kBufferSizes) {
      if (size == 1 && c.bytes.size() > 100) continue;
      for (const bool keep : {true, false}) {
        try {
          if (keep) {
            readAll("IN.TXT", size, LineRules::Linux);
          } else {
            skipAll("IN.TXT", size, LineRules::Linux);
          }
          ADD_FAILURE() << show(c.bytes) << " read, buffer " << size;
        } catch (const files::FatalError& e) {
          EXPECT_EQ(e.failure(), process::Failure::BinaryInput) << show(c.bytes);
          EXPECT_EQ(e.place().offset, c.offset) << show(c.bytes) << ", buffer " << size;
        }
      }
    }
    if (c.bytes.size() < 100) {
      EXPECT_NO_THROW(readAll("IN.TXT", 4096, LineRules::Dos));
    }
  }
}

TEST(ReadTextLine, LongLinesSpanningManyBuffersArriveWhole) {
  ScratchDirectory dir;
  std::string a(70000 / 3, 'a');
  std::string b(20000, 'b');
  b[100] = '\n';
  b[101] = '\r';  // ordinary: follows an ordinary LF
  b[9999] = '\0';
  std::string expectedB = b;
  expectedB.erase(9999, 1);
  writeFile("IN.TXT", a + "\r\n" + b + "\r\n");
  for (std::size_t size : {std::size_t{7}, std::size_t{4096}, std::size_t{65536}}) {
    EXPECT_EQ(readAll("IN.TXT", size), (Lines{a, expectedB})) << "buffer " << size;
  }
}

// A line of more than 32,767 bytes is read to its end, and refused with its length.
TEST(ReadTextLine, ALineOfMoreThan32767BytesIsFatalWithItsLength) {
  ScratchDirectory dir;
  const std::string longest(kMaxLineLength, 'x');
  // NULs are not characters of the line, LFs and ordinary CRs are.
  writeFile("OK.TXT", longest + "\0\0\r\n"s + std::string(kMaxLineLength - 2, 'y') + "\n\r\r\n");
  EXPECT_EQ(readAll("OK.TXT", 4096).size(), 2u);
  const struct {
    const char* name;
    std::string bytes;
    LineRules rules;
    std::uint64_t length;
    bool atInputEnd;
  } cases[] = {
      {"LONG.TXT", "short\r\n" + longest + "x\r\n" + longest + "yy\r\n", LineRules::Dos,
       kMaxLineLength + 1, false},
      {"LONGLF.TXT", longest + "\n", LineRules::Dos, kMaxLineLength + 1, true},
      // the CR after the ordinary LF is the line's too
      {"LONGLFCR.TXT", longest + "\n\rz\r\n", LineRules::Dos, kMaxLineLength + 3, false},
      {"CTRLZ.TXT", longest + "\0ab\x1a"s + "cd", LineRules::Dos, kMaxLineLength + 2, false},
      {"LINUX.TXT", "a\n" + std::string(100000, 'x') + "\r\n", LineRules::Linux, 100000, false},
      {"LINUXCR.TXT", longest + "\r\r\x1a\n", LineRules::Linux, kMaxLineLength + 3, false},
      {"LINUXEND.TXT", longest + "\r", LineRules::Linux, kMaxLineLength + 1, true},
  };
  for (const auto& c : cases) {
    writeFile(c.name, c.bytes);
    for (std::size_t size : kBufferSizes) {
      if (size == 1) continue;  // same paths as 2 and 3, only slower
      for (bool keep : {true, false}) {
        try {
          if (keep) {
            readAll(c.name, size, c.rules);
          } else {
            skipAll(c.name, size, c.rules);
          }
          ADD_FAILURE() << c.name << " read without error, buffer " << size;
        } catch (const files::FatalError& e) {
          EXPECT_EQ(e.failure(), process::Failure::LineTooLong);
          EXPECT_EQ(e.fileName(), c.name);
          EXPECT_EQ(e.place().length, c.length) << c.name << ", buffer " << size;
          EXPECT_EQ(e.place().atInputEnd, c.atInputEnd) << c.name << ", buffer " << size;
        }
      }
    }
  }
}

TEST(ReadTextLine, AgreesWithTheByteModelOnRandomTexts) {
  ScratchDirectory dir;
  std::mt19937 random(20240611);
  const char alphabet[] = {'A', 'b', '\r', '\n', '\0', '\x1a', '\t'};
  // Ctrl-Z is rare so that most texts run on past their first few lines.
  std::discrete_distribution<int> pick({8, 4, 6, 6, 2, 1, 1});
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 48, ' ');
    for (char& c : bytes) c = alphabet[pick(random)];
    writeFile("IN.TXT", bytes);
    const std::size_t size = 1 + random() % 9;
    ASSERT_EQ(readAll("IN.TXT", size), reference::modelLines(bytes).lines)
        << "bytes " << show(bytes) << ", buffer " << size;
  }
}

TEST(ReadTextLine, AgreesWithTheByteModelOnRandomTextsUnderTheLinuxRules) {
  ScratchDirectory dir;
  std::mt19937 random(20261224);
  const char alphabet[] = {'A', '\r', '\n', '\0', '\x1a'};
  // NUL is rare, so that most texts are read to their end.
  std::discrete_distribution<int> pick({8, 6, 6, 1, 1});
  for (int round = 0; round < 1000; ++round) {
    std::string bytes(random() % 48, ' ');
    for (char& c : bytes) c = alphabet[pick(random)];
    writeFile("IN.TXT", bytes);
    const std::size_t size = 1 + random() % 9;
    const auto model = reference::modelLines(bytes, kMaxLineLength, LineRules::Linux);
    Lines lines;
    try {
      lines = readAll("IN.TXT", size, LineRules::Linux);
      ASSERT_FALSE(model.binary) << "bytes " << show(bytes);
    } catch (const files::FatalError& e) {
      ASSERT_TRUE(model.binary) << "bytes " << show(bytes);
      ASSERT_EQ(e.place().offset, model.nulOffset) << "bytes " << show(bytes);
      continue;
    }
    ASSERT_EQ(lines, model.lines) << "bytes " << show(bytes) << ", buffer " << size;
  }
}

// A line too long is reported under the input's name as it is on disk, whatever letter case
// the name was given in.
TEST(ReadTextLine, ALineTooLongNamesTheFileAsItIsOnDisk) {
  ScratchDirectory dir;
  std::filesystem::create_directory("Docs");
  const struct {
    const char* onDisk;
    const char* given;
    const char* shown;
  } cases[] = {
      {"notes.txt", "NOTES.TXT", "notes.txt"},
      {"Docs/Notes.Txt", "DOCS\\NOTES.TXT", "Docs/Notes.Txt"},
      {"Docs/Notes.Txt", "c:docs/notes.txt", "Docs/Notes.Txt"},
      {"UPPER.TXT", "UPPER.TXT", "UPPER.TXT"},
  };
  for (const auto& c : cases) {
    writeFile(c.onDisk, std::string(kMaxLineLength + 1, 'x'));
    try {
      skipAll(c.given, 4096);
      ADD_FAILURE() << c.given << " read without error";
    } catch (const files::FatalError& e) {
      EXPECT_EQ(e.failure(), process::Failure::LineTooLong);
      EXPECT_EQ(e.fileName(), c.shown) << c.given;
    }
  }
}

TEST(ReadTextLine, ReadingIntoAUsedStringReplacesItsText) {
  ScratchDirectory dir;
  writeFile("IN.TXT", "new\r\n");
  auto input = files::TextInput::open("IN.TXT");
  std::string line = "old text that is longer";
  readTextLine(input, line);
  EXPECT_EQ(line, "new");
}

}  // namespace
}  // namespace splintra::engine
