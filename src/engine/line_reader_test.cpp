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
Lines readAll(const std::string& path, std::size_t bufferSize, bool lfEndsLine = false) {
  auto input = files::TextInput::open(path, bufferSize);
  Lines lines;
  while (!atTextEnd(input)) {
    lines.emplace_back();
    readTextLine(input, lines.back(), lfEndsLine);
  }
  input.close();
  return lines;
}

int skipAll(const std::string& path, std::size_t bufferSize, bool lfEndsLine = false) {
  auto input = files::TextInput::open(path, bufferSize);
  int count = 0;
  while (!atTextEnd(input)) {
    skipTextLine(input, lfEndsLine);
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

// With LF line ends allowed, each of CR LF, a lone CR and a lone LF ends one line; NUL,
// Ctrl-Z and the adjacency of CR and LF behave as without.
const LineCase kLfLineCases[] = {
    {""s, {}},
    {"a\nb\n"s, {"a", "b"}},
    {"a\r\nb\rc\nd"s, {"a", "b", "c", "d"}},
    {"\n\n"s, {"", ""}},
    {"a\n\r\nb"s, {"a", "", "b"}},
    {"a\n\rb"s, {"a", "", "b"}},
    {"a\r\n\nb"s, {"a", "", "b"}},
    {"a\r\r\n"s, {"a", ""}},
    {"a\r\0\nb"s, {"a", "", "b"}},
    {"a\0b\n\0"s, {"ab", ""}},
    {"a\nb\x1a"
     "c\n"s,
     {"a", "b"}},
    {"a\n\x1a"s, {"a"}},
};

TEST(ReadTextLine, WithLfEndsLineEveryLineEndEndsOneLine) {
  ScratchDirectory dir;
  for (const auto& c : kLfLineCases) {
    writeFile("IN.TXT", c.bytes);
    EXPECT_EQ(reference::modelLines(c.bytes, kMaxLineLength, true).lines, c.lines)
        << "model, bytes " << show(c.bytes);
    for (std::size_t size : kBufferSizes) {
      EXPECT_EQ(readAll("IN.TXT", size, true), c.lines)
          << "bytes " << show(c.bytes) << ", buffer " << size;
      EXPECT_EQ(skipAll("IN.TXT", size, true), static_cast<int>(c.lines.size()))
          << "bytes " << show(c.bytes) << ", buffer " << size;
    }
  }
  // The limit stays: LF-ended lines of 32,767 characters pass, one more is too long.
  writeFile("IN.TXT", std::string(kMaxLineLength, 'x') + "\n" + std::string(kMaxLineLength, 'y'));
  EXPECT_EQ(readAll("IN.TXT", 4096, true).size(), 2u);
  writeFile("IN.TXT", "a\n" + std::string(kMaxLineLength + 1, 'x') + "\n");
  EXPECT_THROW(skipAll("IN.TXT", 4096, true), files::FatalError);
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

TEST(ReadTextLine, ALineOfMoreThan32767CharactersIsFatal) {
  ScratchDirectory dir;
  const std::string longest(kMaxLineLength, 'x');
  // NULs are not characters of the line, LFs and ordinary CRs are.
  writeFile("OK.TXT", longest + "\0\0\r\n"s + std::string(kMaxLineLength - 2, 'y') + "\n\r\r\n");
  writeFile("LONG.TXT", "short\r\n" + longest + "x\r\n");
  writeFile("LONGLF.TXT", std::string(kMaxLineLength, 'x') + "\n");
  for (std::size_t size : kBufferSizes) {
    if (size == 1) continue;  // same paths as 2 and 3, only slower
    EXPECT_EQ(readAll("OK.TXT", size).size(), 2u) << "buffer " << size;
    for (const char* name : {"LONG.TXT", "LONGLF.TXT"}) {
      for (bool keep : {true, false}) {
        try {
          if (keep) {
            readAll(name, size);
          } else {
            skipAll(name, size);
          }
          ADD_FAILURE() << name << " read without error, buffer " << size;
        } catch (const files::FatalError& e) {
          EXPECT_EQ(e.failure(), files::Failure::LineTooLong);
          EXPECT_EQ(e.fileName(), name);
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

TEST(ReadTextLine, AgreesWithTheByteModelOnRandomTextsWithLfEndingLines) {
  ScratchDirectory dir;
  std::mt19937 random(20261224);
  const char alphabet[] = {'A', '\r', '\n', '\0', '\x1a'};
  std::discrete_distribution<int> pick({8, 6, 6, 2, 1});
  for (int round = 0; round < 1000; ++round) {
    std::string bytes(random() % 48, ' ');
    for (char& c : bytes) c = alphabet[pick(random)];
    writeFile("IN.TXT", bytes);
    const std::size_t size = 1 + random() % 9;
    ASSERT_EQ(readAll("IN.TXT", size, true),
              reference::modelLines(bytes, kMaxLineLength, true).lines)
        << "bytes " << show(bytes) << ", buffer " << size;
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
      EXPECT_EQ(e.failure(), files::Failure::LineTooLong);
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
