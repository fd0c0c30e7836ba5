#pragma once
// The generated blocks of README.md. A block is the text between two marker lines,
//
//   <!-- screen:startup -->
//   ```text
//   ...what the program showed...
//   ```
//   <!-- /screen:startup -->
//
// named kind:name. Each marker stands alone on its line. The text between the markers is
// written by the generator (a fenced text block); everything outside the blocks is left
// byte for byte as it is.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace readme {

struct Block {
  std::string id;         // "screen:startup"
  std::size_t begin = 0;  // offset of the first byte after the opening marker's line
  std::size_t end = 0;    // offset of the closing marker's line
  int firstLine = 0;      // line number (from 1) of the byte at begin
};

struct BlockList {
  std::vector<Block> blocks;
  std::string error;  // empty when the markers are well formed
};

// Every block of the text, in order. A marker without its partner, a block inside a block
// or two blocks of one name give an error naming the line.
BlockList findBlocks(std::string_view markdown);

// Each line with its trailing blanks removed and ended by a line feed.
std::string stripTrailingBlanks(std::string_view text);

// What the generator writes between the markers for a generated text.
std::string fenced(std::string_view text);

using Generated = std::map<std::string, std::string>;

// The markdown with the content of every block replaced by fenced(generated[id]).
// problems lists the generated texts that have no block and the blocks that nothing
// generates; when it is not empty, text is empty.
struct Update {
  std::string text;
  std::vector<std::string> problems;
};
Update updateBlocks(std::string_view markdown, const Generated& generated);

// One entry per block that differs from what updateBlocks would write, with the line of the
// README and the two versions of the first line that differs; plus the problems of
// updateBlocks. Empty when the README is up to date.
std::vector<std::string> compareBlocks(std::string_view markdown, const Generated& generated);

}  // namespace readme
