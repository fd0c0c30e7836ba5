// The manual page against the program: its OPTIONS section describes every option that
// the program's --help lists, and its DIAGNOSTICS section holds every message the program writes to
// standard error. The messages are found in the program's sources (every .cpp and .h under src/
// but tests, fuzz targets and src/testing) by these rules:
//
//   1. every string literal in the parentheses of a call to a message function
//      (kMessageFunctions), and of a call to fputs or fprintf that names stderr;
//   2. the literal of a constant (kName[] = "..." or kName = "...") that such a call names;
//   3. every literal in the body of a function that makes messages for those calls
//      (kMessageMakers);
//   4. every literal that begins "splintra: ".
//
// Adjacent literals count as one. A message built from literals and names
// ("Not a file but a folder: " + name) is checked piece by piece: each literal, without
// printf directives, line ends and blanks at either end, must stand in the section once
// the markup is taken out, in one of the section's entries: a tag line of .TP or .TQ, or a
// text the running text quotes (pieces without a letter, such as ": ", are left out). A new
// message is thus found where it is printed through one of these functions; a new function
// that prints or makes messages joins the lists below.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testing/commands.h"
#include "testing/file_helpers.h"
#include "testing/program_runs.h"

namespace splintra::cli {
namespace {

const std::set<std::string> kMessageFunctions = {
    "fail", "failNaming", "say", "printMessage", "printError", "usageError", "usageFailure"};
const std::set<std::string> kMessageMakers = {
    "failureText",       "failureOf",      "refusalOf",      "prefixProblem", "tagProblem",
    "longOptionProblem", "lockWorkFolder", "setModeProblem", "pageFaultText", "describeType"};

struct Token {
  enum Kind { Name, Literal, Punct } kind;
  std::string text;  // a literal's text with its escapes resolved
  int line;
};

// A C++ tokenizer good enough for this: comments, string and character literals (with
// their escapes), names, and single characters of punctuation. Adjacent string literals
// are joined.
std::vector<Token> tokenize(const std::string& source) {
  std::vector<Token> tokens;
  int line = 1;
  bool lastWasLiteral = false;
  for (std::size_t i = 0; i < source.size();) {
    const char c = source[i];
    if (c == '\n') ++line;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (source.compare(i, 2, "//") == 0) {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (source.compare(i, 2, "/*") == 0) {
      const std::size_t end = source.find("*/", i + 2);
      line += static_cast<int>(std::count(source.begin() + static_cast<std::ptrdiff_t>(i),
                                          source.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
      i = end + 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::string text;
      std::size_t j = i + 1;
      for (; j < source.size() && source[j] != c; ++j) {
        if (source[j] == '\\' && j + 1 < source.size()) {
          ++j;
          switch (source[j]) {
            case 'n':
              text += '\n';
              break;
            case 't':
              text += '\t';
              break;
            case 'r':
              text += '\r';
              break;
            default:
              text += source[j];
          }
        } else {
          text += source[j];
        }
      }
      i = j + 1;
      if (c == '\'') {
        tokens.push_back({Token::Punct, "'", line});
        lastWasLiteral = false;
        continue;
      }
      if (lastWasLiteral) {
        tokens.back().text += text;
      } else {
        tokens.push_back({Token::Literal, text, line});
      }
      lastWasLiteral = true;
      continue;
    }
    lastWasLiteral = false;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t j = i;
      while (j < source.size() &&
             (std::isalnum(static_cast<unsigned char>(source[j])) || source[j] == '_'))
        ++j;
      tokens.push_back({Token::Name, source.substr(i, j - i), line});
      i = j;
      continue;
    }
    tokens.push_back({Token::Punct, std::string(1, c), line});
    ++i;
  }
  return tokens;
}

// The index after the bracket that closes the one at `open`.
std::size_t closing(const std::vector<Token>& tokens, std::size_t open) {
  const std::string opening = tokens[open].text;
  const std::string closer = opening == "(" ? ")" : "}";
  int depth = 0;
  for (std::size_t i = open; i < tokens.size(); ++i) {
    if (tokens[i].kind != Token::Punct) continue;
    if (tokens[i].text == opening) ++depth;
    if (tokens[i].text == closer && --depth == 0) return i + 1;
  }
  return tokens.size();
}

struct Message {
  std::string text;
  std::string where;  // file:line
};

std::vector<Message> messagesOf(const std::string& file, const std::string& shownName) {
  const std::vector<Token> tokens = tokenize(test::readFile(file));
  std::map<std::string, Token> constants;  // kName = "..."
  for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens[i].kind != Token::Name || tokens[i].text.size() < 2 || tokens[i].text[0] != 'k' ||
        !std::isupper(static_cast<unsigned char>(tokens[i].text[1])))
      continue;
    std::size_t j = i + 1;
    if (tokens[j].text == "[" && tokens[j + 1].text == "]") j += 2;
    if (j + 1 < tokens.size() && tokens[j].text == "=" && tokens[j + 1].kind == Token::Literal) {
      constants.emplace(tokens[i].text, tokens[j + 1]);
    }
  }
  std::vector<Message> messages;
  const auto add = [&](const Token& literal) {
    messages.push_back({literal.text, shownName + ":" + std::to_string(literal.line)});
  };
  const auto collect = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      if (tokens[k].kind == Token::Literal) add(tokens[k]);
      if (tokens[k].kind == Token::Name) {
        if (const auto constant = constants.find(tokens[k].text); constant != constants.end())
          add(constant->second);
      }
    }
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind == Token::Literal && token.text.rfind("splintra: ", 0) == 0) add(token);
    if (token.kind != Token::Name || i + 1 >= tokens.size() || tokens[i + 1].text != "(") continue;
    const std::size_t end = closing(tokens, i + 1);
    if (kMessageFunctions.count(token.text) != 0) {
      collect(i + 2, end);
    } else if (token.text == "fputs" || token.text == "fprintf") {
      const bool toStderr = std::any_of(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                                        tokens.begin() + static_cast<std::ptrdiff_t>(end),
                                        [](const Token& t) { return t.text == "stderr"; });
      if (toStderr) collect(i + 2, end);
    } else if (kMessageMakers.count(token.text) != 0) {
      // A definition: the parameter list, perhaps a qualifier, then the body.
      std::size_t body = end;
      while (body < tokens.size() && tokens[body].kind == Token::Name) ++body;
      if (body < tokens.size() && tokens[body].text == "{") collect(body, closing(tokens, body));
    }
  }
  return messages;
}

// The pieces of a message that the manual must hold.
std::vector<std::string> piecesOf(std::string text) {
  if (text.rfind("splintra: ", 0) == 0) text.erase(0, 10);
  std::vector<std::string> pieces;
  std::string piece;
  const auto finish = [&] {
    const std::size_t first = piece.find_first_not_of(" \n");
    const std::size_t last = piece.find_last_not_of(" \n");
    if (first != std::string::npos) {
      std::string trimmed = piece.substr(first, last - first + 1);
      if (std::any_of(trimmed.begin(), trimmed.end(),
                      [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
        pieces.push_back(trimmed);
      }
    }
    piece.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // A printf directive: flags, width, precision, conversion.
      std::size_t j = i + 1;
      while (j < text.size() &&
             std::string_view("-+ #0123456789.*l").find(text[j]) != std::string_view::npos)
        ++j;
      if (j < text.size() && text[j] == '%') {
        piece += '%';
      } else {
        finish();
      }
      i = j;
      continue;
    }
    piece += text[i];
  }
  finish();
  return pieces;
}

// A manual page section as a reader sees it: macro names and the quotes around their
// arguments gone, escapes turned into their characters, lines joined by blanks.
struct PlainSection {
  std::string text;
  // What the section shows as messages: the tag lines of .TP and .TQ, and what the
  // running text quotes between \(dq and \(dq; one per line.
  std::string entries;
};

std::string collapsed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) continue;
    out += c;
  }
  return out;
}

PlainSection plainSection(const std::string& page, const std::string& section) {
  const std::size_t start = page.find("\n.SH " + section + "\n");
  if (start == std::string::npos) return {};
  const std::size_t end = page.find("\n.SH ", start + 1);
  const std::string text = page.substr(start, end - start);
  constexpr char kQuote = '\x01';  // \(dq, until the quoted spans are found
  std::string plain;
  std::string prose;
  std::string entries;
  bool tagLine = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = text.find('\n', at);
    if (next == std::string::npos) next = text.size();
    std::string line = text.substr(at, next - at);
    at = next + 1;
    if (line.rfind(".\\\"", 0) == 0) continue;  // a comment
    const bool isTag = tagLine;
    tagLine = line == ".TP" || line == ".TQ";
    bool alternating = false;
    if (!line.empty() && line[0] == '.') {
      const std::size_t blank = line.find(' ');
      const std::string macro =
          line.substr(1, blank == std::string::npos ? line.size() : blank - 1);
      alternating = macro.size() == 2 && std::string("BIR").find(macro[0]) != std::string::npos &&
                    std::string("BIR").find(macro[1]) != std::string::npos;
      line = blank == std::string::npos ? "" : line.substr(blank + 1);
      // The arguments, quoted or not; the alternating macros join them without blanks.
      std::string joined;
      bool quoted = false;
      for (const char c : line) {
        if (c == '"') {
          quoted = !quoted;
        } else if (c == ' ' && !quoted && alternating) {
          continue;
        } else {
          joined += c;
        }
      }
      line = joined;
    }
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 >= line.size()) {
        out += line[i];
        continue;
      }
      const char e = line[++i];
      if (e == '-' || e == '.' || e == '\'') {
        out += e;
      } else if (e == 'e' || e == '\\') {
        out += '\\';
      } else if (e == '%' || e == '&' || e == 'c') {
      } else if (e == 'f' && i + 1 < line.size()) {
        ++i;  // a font change
      } else if (e == '(' && i + 2 < line.size()) {
        const std::string name = line.substr(i + 1, 2);
        i += 2;
        if (name == "dq") out += kQuote;
        if (name == "aq") out += '\'';
        if (name == "em" || name == "en") out += '-';
        if (name == "mu") out += 'x';
      } else {
        out += e;
      }
    }
    plain += out + " ";
    if (isTag) {
      entries += out + "\n";
    } else {
      prose += out + " ";
    }
  }
  prose = collapsed(prose);
  for (std::size_t open = prose.find(kQuote); open != std::string::npos;) {
    const std::size_t close = prose.find(kQuote, open + 1);
    if (close == std::string::npos) break;
    entries += prose.substr(open + 1, close - open - 1) + "\n";
    open = prose.find(kQuote, close + 1);
  }
  PlainSection result{collapsed(plain), collapsed(entries)};
  for (std::string* t : {&result.text, &result.entries})
    std::replace(t->begin(), t->end(), kQuote, '"');
  return result;
}

std::string manualPage() {
  return test::readFile(std::string(SPLINTRA_TEST_SOURCE_DIR) + "/docs/splintra.1");
}

TEST(ManualPageTest, OptionsDescribesEveryOptionOfTheHelp) {
  const std::string options = plainSection(manualPage(), "OPTIONS").text;
  ASSERT_FALSE(options.empty());
  test::ProgramLaunch launch;
  launch.program = test::programPath();
  launch.arguments = {"--help"};
  const test::ProgramRun run = test::runProgram(launch);
  ASSERT_EQ(run.status, 0);
  const std::string help = run.out;
  const std::regex option("(^|[ ,])(--?[a-zA-Z][a-z-]*)");
  std::set<std::string> listed;
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
    listed.insert((*it)[2]);
  }
  EXPECT_GE(listed.size(), 17u);  // -p --prefix ... --version
  for (const std::string& name : listed) {
    EXPECT_NE(options.find(name), std::string::npos) << name;
  }
}

TEST(ManualPageTest, DiagnosticsNamesEveryMessage) {
  const std::filesystem::path source = SPLINTRA_TEST_SOURCE_DIR;
  std::vector<Message> messages;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source / "src")) {
    const std::string name = entry.path().filename().string();
    const std::string relative = std::filesystem::relative(entry.path(), source).string();
    if (!entry.is_regular_file() || relative.rfind("src/testing/", 0) == 0) continue;
    if (!name.ends_with(".cpp") && !name.ends_with(".h")) continue;
    if (name.ends_with("_test.cpp") || name.ends_with("_fuzz.cpp")) continue;
    for (Message& m : messagesOf(entry.path().string(), relative)) messages.push_back(m);
  }
  const std::string diagnostics = plainSection(manualPage(), "DIAGNOSTICS").entries;
  ASSERT_FALSE(diagnostics.empty());

  std::set<std::string> found;
  std::set<std::string> missing;  // sorted and once each: "file:line: "piece""
  for (const Message& m : messages) {
    for (const std::string& piece : piecesOf(m.text)) {
      found.insert(piece);
      if (diagnostics.find(piece) == std::string::npos) {
        missing.insert(m.where + ": \"" + piece + "\"\n");
      }
    }
  }
  std::string unlisted;
  for (const std::string& line : missing) unlisted += line;
  EXPECT_EQ(unlisted, "") << "not in the manual page's DIAGNOSTICS section";

  // The rules find messages of every kind: a file error, a usage error, a message made by
  // a function, one held by a constant, one of the screen program's.
  for (const char* known :
       {"Not a file but a folder", "missing option -p PREFIX", "Line too long",
        "is ambiguous; possibilities:", "another splintra is working in this folder",
        "standard input and standard output must be a terminal",
        "Try 'splintra --help' for more information."}) {
    EXPECT_EQ(found.count(known), 1u) << known;
  }
}

}  // namespace
}  // namespace splintra::cli
