/*
 * Draws frames of PC text cells on a terminal, sending only what differs from the frame before.
 * present() passes the bytes of compose() to the output; compose() writes the changed cells, then
 * the cursor, then the bells. The row, column, colours and cursor state kept between calls mirror
 * what the terminal was last told, so whatever writes to it must keep them in step. invalidate()
 * forgets them all, and the next frame is then drawn in full. A window smaller than the frame gets
 * a notice instead.
 */
#include "terminal/presenter.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "terminal/cp437.h"

namespace splintra::terminal {
namespace {

constexpr int kMaxBellsPerFrame = 8;

void appendNumber(std::string& out, int value) {
  out += std::to_string(value);
}

// Leaves out a count of 1, which terminals assume: csi(1, 'C') is ESC [ C and csi(3, 'C') is ESC [
// 3 C. The count must be at least 1, since terminals take 0 as 1 too.
std::string csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) appendNumber(s, n);
  s.push_back(final);
  return s;
}

// Row and column default to 1, so (1, 1) is ESC [ H and (5, 1) is ESC [ 5 H, while (1, 7) needs
// both numbers.
std::string absoluteMove(int row, int column) {
  std::string s = "\x1b[";
  if (row != 1 || column != 1) appendNumber(s, row);
  if (column != 1) {
    s.push_back(';');
    appendNumber(s, column);
  }
  s.push_back('H');
  return s;
}

void appendCellCharacter(std::string& out, std::uint16_t cell) {
  appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(cell & 0xFF)));
}

int cellAttribute(std::uint16_t cell) {
  return cell >> 8;
}

}  // namespace

// The PC palette has blue in bit 0 and red in bit 2, ANSI the other way round, so the two bits
// change places; green and the bright bit stay. PC 1 (blue) becomes 4, and PC 12 (bright red)
// becomes 9.
int ansiColor(int pcColor) {
  return (pcColor & 8) | (pcColor & 2) | ((pcColor & 1) << 2) | ((pcColor & 4) >> 2);
}

Presenter::Presenter(Output output) : output_(std::move(output)) {}

// The function holds the bare descriptor number, so the descriptor must stay open for as long as
// the presenter writes to it.
Presenter::Output Presenter::fdOutput(int fd) {
  return [fd](std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
      const ssize_t n = ::write(fd, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          // A descriptor in non-blocking mode: wait until it takes the rest of the frame.
          pollfd ready{fd, POLLOUT, 0};
          if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  };
}

void Presenter::setWindowSize(int rows, int columns) {
  if (rows == termRows_ && columns == termColumns_) return;
  termRows_ = rows;
  termColumns_ = columns;
  invalidate();
}

// Writes nothing itself. Row and column 0 and the cursor values -1 mean unknown, so later
// comparisons with them fail and the full sequence is sent.
void Presenter::invalidate() {
  screenKnown_ = false;
  showingNotice_ = false;
  row_ = 0;
  column_ = 0;
  sgr_ = Sgr{};
  cursorVisible_ = -1;
  cursorBlock_ = -1;
}

std::string Presenter::notice(int rows, int columns) {
  return "Enlarge the terminal to 80 x 25 (now " + std::to_string(columns) + " x " +
         std::to_string(rows) + ")";
}

void Presenter::present(const Frame& frame) {
  const std::string bytes = compose(frame);
  if (!bytes.empty() && output_) output_(bytes);
}

std::string Presenter::compose(const Frame& frame) {
  std::string out;
  if (termRows_ < kFrameRows || termColumns_ < kFrameColumns) {
    if (!showingNotice_) {
      // Forgetting the screen here makes the first frame after the window has grown a full redraw.
      // The notice is sent once per size, as setWindowSize() clears showingNotice_ when the size
      // changes.
      invalidate();
      std::string text = notice(termRows_, termColumns_);
      if (termColumns_ > 0 && static_cast<int>(text.size()) > termColumns_) {
        text.resize(static_cast<std::size_t>(termColumns_));
      }
      out += "\x1b[0m\x1b[2J\x1b[H\x1b[?25l";
      out += text;
      showingNotice_ = true;
      cursorVisible_ = 0;
    }
  } else {
    composeCells(frame, out);
    composeCursor(frame, out);
  }
  for (int i = 0; i < std::min(frame.bells, kMaxBellsPerFrame); ++i) out.push_back('\a');
  last_ = frame;
  last_.bells = 0;
  return out;
}

void Presenter::composeCells(const Frame& frame, std::string& out) {
  const bool full = !screenKnown_;
  if (full) {
    // Default colours first, so that a terminal larger than the grid is blank beyond it.
    out += "\x1b[0m\x1b[2J";
    sgr_ = Sgr{};
    row_ = 0;
    column_ = 0;
  }
  for (int row = 1; row <= kFrameRows; ++row) {
    const int base = (row - 1) * kFrameColumns;
    for (int column = 1; column <= kFrameColumns; ++column) {
      const std::uint16_t cell = frame.cells[static_cast<std::size_t>(base + column - 1)];
      if (!full && cell == last_.cells[static_cast<std::size_t>(base + column - 1)]) continue;
      if (row_ != row || column_ != column) {
        // Candidate: write the unchanged cells in between again, when they are few and
        // already in the current colours.
        std::string gap;
        // Say the cursor is at column 6 and column 8 has changed: writing two unchanged ASCII
        // cells again takes 2 bytes, ESC [ 2 C takes 4. The sizes compared below are UTF-8 bytes,
        // so a gap of line-drawing characters, 3 bytes each, soon loses.
        bool gapUsable = row_ == row && column_ > 0 && column_ < column && column - column_ <= 8;
        for (int c = column_; gapUsable && c < column; ++c) {
          const std::uint16_t between = frame.cells[static_cast<std::size_t>(base + c - 1)];
          if (sgrFor(sgr_, cellAttribute(between)).empty()) {
            appendCellCharacter(gap, between);
          } else {
            gapUsable = false;
          }
        }
        std::string move;
        // The move is appended to out to learn its length, and cut off again if the gap turns out
        // shorter.
        const std::size_t before = out.size();
        moveTo(row, column, out);
        move = out.substr(before);
        if (gapUsable && gap.size() < move.size()) {
          out.resize(before);
          out += gap;
        }
        row_ = row;
        column_ = column;
      }
      setAttribute(cellAttribute(cell), out);
      appendCellCharacter(out, cell);
      // Autowrap is off: after the last column the cursor stays put, and terminals differ
      // in what they then remember, so its column counts as unknown.
      column_ = column < kFrameColumns ? column + 1 : 0;
    }
  }
  screenKnown_ = true;
}

void Presenter::composeCursor(const Frame& frame, std::string& out) {
  if (!frame.cursorVisible) {
    if (cursorVisible_ != 0) out += "\x1b[?25l";
    cursorVisible_ = 0;
    return;
  }
  const int wantBlock = frame.blockCursor ? 1 : 0;
  // The shape is sent only for a visible cursor; while it is hidden, a change of shape waits until
  // it is shown again.
  if (cursorBlock_ != wantBlock) out += wantBlock ? "\x1b[2 q" : "\x1b[4 q";
  cursorBlock_ = wantBlock;
  const int row = std::clamp(frame.cursorRow, 1, kFrameRows);
  const int column = std::clamp(frame.cursorColumn, 1, kFrameColumns);
  if (row_ != row || column_ != column) {
    moveTo(row, column, out);
    row_ = row;
    column_ = column;
  }
  if (cursorVisible_ != 1) out += "\x1b[?25h";
  cursorVisible_ = 1;
}

// Appends the shortest sequence known to bring the cursor to the cell.
void Presenter::moveTo(int row, int column, std::string& out) {
  std::string best = absoluteMove(row, column);
  // Only a strictly shorter candidate wins. From column 10 to 12 in row 3, ESC [ 2 C (4 bytes)
  // beats ESC [ 12 G (5) and ESC [ 3 ; 12 H (7).
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  auto fromColumnOne = [](int target) {
    return target == 1 ? std::string() : csi(target - 1, 'C');
  };
  if (row_ == row) {
    consider("\r" + fromColumnOne(column));
    std::string cha = "\x1b[";
    appendNumber(cha, column);
    cha.push_back('G');
    consider(cha);
    if (column_ > 0) {
      if (column > column_) consider(csi(column - column_, 'C'));
      if (column < column_) consider(csi(column_ - column, 'D'));
    }
  } else if (row_ > 0 && row > row_) {
    const int down = row - row_;
    // The carriage return comes first, so the result is the same whether or not the terminal's
    // line feed also returns to column 1.
    if (down <= 4)
      consider("\r" + std::string(static_cast<std::size_t>(down), '\n') + fromColumnOne(column));
    if (column_ == column) consider(csi(down, 'B'));
  } else if (row_ > 0 && row < row_ && column_ == column) {
    consider(csi(row_ - row, 'A'));
  }
  out += best;
}

void Presenter::setAttribute(int attribute, std::string& out) {
  out += sgrFor(sgr_, attribute);
  sgr_ = Sgr{attribute & 15, (attribute >> 4) & 7, (attribute >> 7) & 1};
}

// From unknown colours it resets first and then sets both, adding blink only when it is on:
// attribute 0x1F gives ESC [ 0;97;44 m. Going from there to 0x1E, only the foreground differs,
// giving ESC [ 93 m. An empty result means the colours already match, which composeCells() uses to
// test the cells of a gap.
std::string Presenter::sgrFor(const Sgr& from, int attribute) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  const int blink = (attribute >> 7) & 1;
  std::string params;
  auto add = [&params](int value) {
    if (!params.empty()) params.push_back(';');
    appendNumber(params, value);
  };
  const bool known = from.foreground >= 0 && from.background >= 0 && from.blink >= 0;
  if (!known) {
    add(0);
  }
  if (!known || from.foreground != foreground) {
    const int ansi = ansiColor(foreground);
    add(ansi < 8 ? 30 + ansi : 90 + (ansi - 8));
  }
  if (!known || from.background != background) add(40 + ansiColor(background));
  if (!known ? blink == 1 : from.blink != blink) add(blink ? 5 : 25);
  if (params.empty()) return {};
  return "\x1b[" + params + "m";
}

}  // namespace splintra::terminal
