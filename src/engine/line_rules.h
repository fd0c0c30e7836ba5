#pragma once
// The two sets of rules by which a text is cut into lines.

namespace splintra::engine {

enum class LineRules {
  // The screen program's (and the command line's --dos): CR LF or a lone CR ends a line; an
  // LF that follows no such CR is a character of the line, and so is a CR right after it;
  // a 1Ah (Ctrl-Z) ends the text; NUL bytes are dropped.
  Dos,
  // Linux text, as wc -l counts its lines: an LF ends a line, and a CR right before that LF
  // belongs to the line end; any other CR, and 1Ah, are characters of the line. A NUL byte
  // anywhere refuses the input as binary.
  Linux,
};

}  // namespace splintra::engine
