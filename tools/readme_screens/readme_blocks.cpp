/*
 * Finds the marked blocks of a markdown text as byte offsets, then either splices fresh text into
 * them or reports where they differ from it. Both ways start with findBlocks, which gives up at
 * the first malformed marker, and then match the block names against the generated texts. An
 * update is all or nothing, while a comparison reports unmatched names and still compares the
 * rest. Both render through fenced, so a README that has just been updated compares as equal.
 */
#include "readme_blocks.h"

#include <algorithm>
#include <set>

namespace readme {

namespace {

bool isKindChar(char c) {
  return (c >= 'a' && c <= 'z') || c == '-';
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// kind:name
bool isId(std::string_view id) {
  // Splits at the first colon. A second one fails the test of the name, so "screen:startup" is an
  // id and "a:b:c", ":b" and "a:" are not.
  const std::size_t colon = id.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == id.size()) return false;
  const std::string_view kind = id.substr(0, colon), name = id.substr(colon + 1);
  return std::all_of(kind.begin(), kind.end(), isKindChar) &&
         std::all_of(name.begin(), name.end(), isNameChar);
}

// The default value means an ordinary line.
struct Marker {
  bool isMarker = false;
  bool closing = false;
  std::string id;
};

// "<!-- id -->" or "<!-- /id -->" alone on the line; any other comment is no marker.
Marker parseMarker(std::string_view line) {
  constexpr std::string_view open = "<!-- ", close = " -->";
  // The two delimiters take 5 + 4 = 9 characters, so a marker needs at least 10. "<!-- -->" has 8
  // and passes both other tests because they share its middle blank; without the length test the
  // subtraction below would wrap around. The match is exact: anything after the closing delimiter,
  // even a blank, makes the line ordinary text.
  if (line.size() <= open.size() + close.size() || !line.starts_with(open) ||
      !line.ends_with(close)) {
    return {};
  }
  std::string_view inner = line.substr(open.size(), line.size() - open.size() - close.size());
  Marker marker;
  if (inner.starts_with('/')) {
    marker.closing = true;
    inner.remove_prefix(1);
  }
  if (!isId(inner)) return {};
  marker.isMarker = true;
  marker.id = std::string(inner);
  return marker;
}

// The views point into text, which must outlive them. A final line feed adds no empty line:
// "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The first line in which the README's version of a block differs from the program's:
// its index within the block and the two versions.
std::string firstDifference(std::string_view expected, std::string_view actual, int& index) {
  // Walks both versions while their lines agree. If one is a prefix of the other, the shorter is
  // shown as "(block ends)": with 2 lines in the README and the same 2 plus a third from the
  // program, index becomes 2. The bars around a shown line make trailing blanks visible.
  const std::vector<std::string_view> e = splitLines(expected), a = splitLines(actual);
  std::size_t i = 0;
  while (i < e.size() && i < a.size() && e[i] == a[i]) ++i;
  auto shown = [](const std::vector<std::string_view>& lines, std::size_t line) {
    return line < lines.size() ? "|" + std::string(lines[line]) + "|" : std::string("(block ends)");
  };
  index = static_cast<int>(i);
  return "    README:  " + shown(a, i) + "\n    program: " + shown(e, i);
}

}  // namespace

BlockList findBlocks(std::string_view markdown) {
  BlockList list;
  // Holds the name of each block opened so far, so a repeated name is caught even after the first
  // block was closed.
  std::set<std::string> seen;
  bool inBlock = false;
  Block current;
  int currentLine = 0;
  int lineNumber = 0;
  // Goes line by line, with next just past the line feed, or at the end of the text when the last
  // line has none. Each error return leaves out the blocks found before it.
  for (std::size_t pos = 0; pos < markdown.size();) {
    ++lineNumber;
    const std::size_t newline = markdown.find('\n', pos);
    const std::size_t lineEnd = newline == std::string_view::npos ? markdown.size() : newline;
    const std::size_t next = newline == std::string_view::npos ? markdown.size() : newline + 1;
    const Marker marker = parseMarker(markdown.substr(pos, lineEnd - pos));
    if (marker.isMarker) {
      const std::string where = "line " + std::to_string(lineNumber) + ": ";
      if (!marker.closing) {
        if (inBlock) {
          return {{},
                  where + "<!-- " + marker.id + " --> inside the block " + current.id +
                      " opened on line " + std::to_string(currentLine)};
        }
        if (!seen.insert(marker.id).second) {
          return {{}, where + "a second block " + marker.id};
        }
        inBlock = true;
        currentLine = lineNumber;
        // The end is not known yet and is filled in at the closing marker. For "<!-- a:b
        // -->\nx\n<!-- /a:b -->" begin is 13, firstLine is 2 and end becomes 15, so the range is
        // exactly "x\n". Markers on adjacent lines give an empty range.
        current = Block{marker.id, next, 0, lineNumber + 1};
      } else {
        if (!inBlock || marker.id != current.id) {
          return {{}, where + "<!-- /" + marker.id + " --> closes no open block of that name"};
        }
        current.end = pos;
        list.blocks.push_back(current);
        inBlock = false;
      }
    }
    pos = next;
  }
  if (inBlock) {
    return {{},
            "line " + std::to_string(currentLine) + ": the block " + current.id +
                " is never closed (<!-- /" + current.id + " -->)"};
  }
  return list;
}

std::string stripTrailingBlanks(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Carriage returns count as blanks here, so CR LF text comes out with plain line feeds: "a
    // \r\nb" becomes "a\nb\n". Empty text stays empty.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    out.append(line);
    out.push_back('\n');
  }
  return out;
}

// The closing fence lands on its own line because stripTrailingBlanks ends its last line with a
// line feed, even if the input did not.
std::string fenced(std::string_view text) {
  std::string out = "```text\n";
  out += stripTrailingBlanks(text);
  out += "```\n";
  return out;
}

namespace {

// Checks both directions: blocks without a text first, in README order, then texts without a
// block, in order of name. A block's firstLine is the line after its opening marker, hence the -
// 1.
std::vector<std::string> matchProblems(const std::vector<Block>& blocks,
                                       const Generated& generated) {
  std::vector<std::string> problems;
  std::set<std::string> ids;
  for (const Block& block : blocks) {
    ids.insert(block.id);
    if (generated.find(block.id) == generated.end()) {
      problems.push_back("line " + std::to_string(block.firstLine - 1) + ": the block " + block.id +
                         " is not generated by anything");
    }
  }
  for (const auto& [id, text] : generated) {
    if (ids.find(id) == ids.end()) {
      problems.push_back("no block <!-- " + id + " --> ... <!-- /" + id + " --> in the README");
    }
  }
  return problems;
}

}  // namespace

Update updateBlocks(std::string_view markdown, const Generated& generated) {
  const BlockList list = findBlocks(markdown);
  if (!list.error.empty()) return {{}, {list.error}};
  Update update;
  update.problems = matchProblems(list.blocks, generated);
  // Past this point each block has a generated text, so the at() below cannot throw.
  if (!update.problems.empty()) return update;
  // Offset up to which the markdown has been dealt with. Marker lines lie outside begin and end,
  // so they are copied along with the text around them. This relies on the blocks being in
  // ascending order without overlap, as findBlocks gives them.
  std::size_t copied = 0;
  for (const Block& block : list.blocks) {
    update.text.append(markdown.substr(copied, block.begin - copied));
    update.text += fenced(generated.at(block.id));
    copied = block.end;
  }
  update.text.append(markdown.substr(copied));
  return update;
}

std::vector<std::string> compareBlocks(std::string_view markdown, const Generated& generated) {
  const BlockList list = findBlocks(markdown);
  if (!list.error.empty()) return {list.error};
  std::vector<std::string> problems = matchProblems(list.blocks, generated);
  for (const Block& block : list.blocks) {
    const auto found = generated.find(block.id);
    // matchProblems has already reported this one.
    if (found == generated.end()) continue;
    const std::string expected = fenced(found->second);
    const std::string_view actual = markdown.substr(block.begin, block.end - block.begin);
    if (actual == expected) continue;
    int index = 0;
    const std::string detail = firstDifference(expected, actual, index);
    problems.push_back("line " + std::to_string(block.firstLine + index) + ": " + block.id +
                       " differs from the program's output\n" + detail);
  }
  return problems;
}

}  // namespace readme
