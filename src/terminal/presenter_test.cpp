/*
 * Checks the presenter by playing the bytes it sends into a small terminal emulator and comparing
 * the resulting screen with the frame that was meant to appear. A test fills a Frame, passes it to
 * present() or compose(), feeds the output to TerminalModel and asks mismatch() for the first
 * difference. Both presenter and model remember earlier output, so each update must be fed to the
 * model once and in order. Some tests also pin exact bytes or count glyphs, because a correct
 * picture alone would not show that too much was sent. The last test covers the character table
 * and UTF-8 encoding.
 */
#include "terminal/presenter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/cp437.h"

namespace splintra::terminal {
namespace {

// A model of the terminal that understands what the presenter may send, with autowrap off
// as the session sets it. Anything else it is sent counts as an error.
class TerminalModel {
 public:
  // The defaults 39 and 49 lie outside what expectedCell() produces (30-37 or 90-97, and 40-47),
  // so a cell that was never written cannot pass for a frame's cell, not even for a blank one.
  struct Cell {
    char32_t character = U' ';
    int foreground = 39;  // SGR numbers as received; 39/49 default
    int background = 49;
    bool blink = false;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  explicit TerminalModel(int rows = 25, int columns = 80)
      : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

  // Cursor, colours and cells carry over from one call to the next, as on a real terminal. Only
  // glyphsWritten starts again, so it counts the latest feed, while errors, bells and scrolled
  // accumulate and an early fault still shows in later checks.
  void feed(std::string_view bytes) {
    glyphsWritten = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = escape(bytes, i);
      } else if (b == '\r') {
        column = 1;
        ++i;
      } else if (b == '\n') {
        // A line feed on the last row would scroll a real screen. The model leaves its cells alone
        // and only raises the flag, which mismatch() then reports.
        if (row == rows_) {
          scrolled = true;
        } else {
          ++row;
        }
        ++i;
      } else if (b == '\a') {
        ++bells;
        ++i;
      } else if (b < 0x20 || b == 0x7f) {
        errors.push_back("control byte " + std::to_string(b));
        ++i;
      } else {
        char32_t c = 0;
        // The lead byte gives the number of continuation bytes, and each of those adds six bits.
        // For E2 95 94, extra is 2 and c starts at 2, then becomes 0x95 and finally 0x2554.
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        ++i;
        for (int k = 0; k < extra && i < bytes.size(); ++k, ++i) {
          c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
        }
        put(c);
      }
    }
  }

  // Rows and columns count from 1, as in cursor sequences: on 80 columns, at(2, 1) is index 80.
  // There is no range check, so callers must stay within the model's size.
  const Cell& at(int r, int c) const {
    return cells_[static_cast<std::size_t>((r - 1) * columns_ + (c - 1))];
  }

  int row = 1, column = 1;
  bool cursorVisible = true;
  int cursorShape = 0;
  int bells = 0;
  int glyphsWritten = 0;
  bool scrolled = false;
  std::vector<std::string> errors;

 private:
  void put(char32_t c) {
    cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))] =
        Cell{c, foreground_, background_, blink_};
    ++glyphsWritten;
    // With autowrap off the cursor stays in the last column, so a further glyph there replaces the
    // one just written instead of moving to the next row.
    if (column < columns_) ++column;
  }

  // Takes the index of the ESC byte and returns the index just after the sequence. It moves
  // forward even on malformed input, which is what lets the loop in feed() end.
  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      errors.push_back("bare ESC");
      return i + 1;
    }
    i += 2;
    std::string params;
    // The space is an intermediate byte rather than a parameter, but it is collected too so that
    // sequence() can recognise the cursor shape command, such as "4 q".
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';' ||
                                bytes[i] == '?' || bytes[i] == ' ')) {
      params.push_back(bytes[i++]);
    }
    if (i >= bytes.size()) {
      errors.push_back("cut sequence");
      return i;
    }
    const char final = bytes[i++];
    sequence(params, final);
    return i;
  }

  // The added ';' flushes the last number. An empty parameter becomes -1, so "9;51" gives {9, 51}
  // and an empty string gives {-1}. Characters such as '?' and the space are skipped, so "4 "
  // gives {4}.
  static std::vector<int> numbers(const std::string& params) {
    std::vector<int> out;
    std::string current;
    for (char ch : params + ";") {
      if (ch == ';') {
        out.push_back(current.empty() ? -1 : std::stoi(current));
        current.clear();
      } else if (ch >= '0' && ch <= '9') {
        current.push_back(ch);
      }
    }
    return out;
  }

  void sequence(const std::string& params, char final) {
    const std::vector<int> n = numbers(params);
    // Absent, empty and zero parameters all take the fallback. A bare "C" therefore moves one
    // column, and a bare "H" goes to 1,1.
    auto arg = [&n](std::size_t k, int fallback) {
      return k < n.size() && n[k] > 0 ? n[k] : fallback;
    };
    if (!params.empty() && params[0] == '?') {
      if (params == "?25" && final == 'h') {
        cursorVisible = true;
      } else if (params == "?25" && final == 'l') {
        cursorVisible = false;
      } else {
        errors.push_back("private mode " + params + final);
      }
      return;
    }
    if (!params.empty() && params.back() == ' ' && final == 'q') {
      cursorShape = arg(0, 0);
      return;
    }
    switch (final) {
      case 'H':
        row = std::min(arg(0, 1), rows_);
        column = std::min(arg(1, 1), columns_);
        break;
      case 'A':
        row = std::max(1, row - arg(0, 1));
        break;
      case 'B':
        row = std::min(rows_, row + arg(0, 1));
        break;
      case 'C':
        column = std::min(columns_, column + arg(0, 1));
        break;
      case 'D':
        column = std::max(1, column - arg(0, 1));
        break;
      case 'G':
        column = std::min(arg(0, 1), columns_);
        break;
      case 'J':
        if (arg(0, 0) == 2) {
          for (Cell& c : cells_) c = Cell{};
        } else {
          errors.push_back("erase " + params);
        }
        break;
      case 'm':
        // Parameters apply from left to right, so the reset in "0;97;44" must come first or it
        // would undo the colours. An empty parameter resets as 0 does. Bright backgrounds and bold
        // are not accepted, so bright text has to arrive as 90-97.
        for (int v : n) {
          if (v <= 0) {
            foreground_ = 39, background_ = 49, blink_ = false;
          } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
            foreground_ = v;
          } else if (v >= 40 && v <= 47) {
            background_ = v;
          } else if (v == 5) {
            blink_ = true;
          } else if (v == 25) {
            blink_ = false;
          } else {
            errors.push_back("SGR " + std::to_string(v));
          }
        }
        break;
      default:
        errors.push_back(std::string("final ") + final);
    }
  }

  int rows_, columns_;
  std::vector<Cell> cells_;
  int foreground_ = 39, background_ = 49;
  bool blink_ = false;
};

// PC colour to the SGR colour offset, written out rather than computed.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The low byte is the character code. Above it come four bits of foreground, three of background
// and one of blink. For attribute 0x4E the foreground is 14, giving 90 + 3 = 93, and the
// background is 4, giving 40 + 1 = 41, without blink.
TerminalModel::Cell expectedCell(std::uint16_t word) {
  const int attribute = word >> 8;
  const int fg = attribute & 15;
  const int bg = (attribute >> 4) & 7;
  return TerminalModel::Cell{cp437ToUnicode(static_cast<std::uint8_t>(word & 0xFF)),
                             (fg < 8 ? 30 : 90) + kAnsiOf[fg & 7], 40 + kAnsiOf[bg],
                             (attribute & 0x80) != 0};
}

// Empty when the model shows the frame's cells and cursor; otherwise the first difference.
std::string mismatch(const TerminalModel& model, const Frame& frame) {
  // Errors come before the cells, because a sequence the model did not understand can make any
  // later cell comparison misleading.
  for (const std::string& e : model.errors) return "terminal got " + e;
  if (model.scrolled) return "terminal scrolled";
  for (int r = 1; r <= kFrameRows; ++r) {
    for (int c = 1; c <= kFrameColumns; ++c) {
      const auto want = expectedCell(frame.cells[static_cast<std::size_t>((r - 1) * 80 + c - 1)]);
      if (!(model.at(r, c) == want)) {
        return "cell " + std::to_string(r) + "," + std::to_string(c) + " differs";
      }
    }
  }
  if (model.cursorVisible != frame.cursorVisible) return "cursor visibility";
  // Place and shape count only while the cursor is visible. A hidden cursor may be left wherever
  // the last cell update put it.
  if (frame.cursorVisible) {
    if (model.row != frame.cursorRow || model.column != frame.cursorColumn) return "cursor place";
    if (model.cursorShape != (frame.blockCursor ? 2 : 4)) return "cursor shape";
  }
  return {};
}

// The cast to unsigned char keeps codes above 127 from being sign-extended over the attribute
// where char is signed. word('A', 0x1F) is 0x1F41.
std::uint16_t word(char ch, int attribute) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(ch) | attribute << 8);
}

// Builds a screen with large areas of one colour: rows 2-24 in 0x1F up to column 79, horizontal
// lines on rows 7 and 13, and a title at row 3, columns 21-30. Row 24 is then overwritten across
// all 80 columns with 0x4F, so that step must follow the first loop. Other cells keep the Frame's
// defaults.
Frame mainLikeFrame() {
  Frame f;
  for (std::size_t r = 2; r <= 24; ++r) {
    for (std::size_t c = 1; c <= 79; ++c) f.cells[(r - 1) * 80 + c - 1] = word(' ', 0x1F);
  }
  for (std::size_t c = 4; c <= 76; ++c) {
    f.cells[6 * 80 + c - 1] = word(static_cast<char>(196), 0x1F);
    f.cells[12 * 80 + c - 1] = word(static_cast<char>(196), 0x1F);
  }
  const std::string title = "Title text";
  for (std::size_t i = 0; i < title.size(); ++i) f.cells[2 * 80 + 20 + i] = word(title[i], 0x1F);
  for (std::size_t c = 1; c <= 80; ++c) f.cells[23 * 80 + c - 1] = word(' ', 0x4F);
  return f;
}

// Stores a copy of each write as its own element, so the size of writes is the number of times the
// presenter produced output. The callback holds this object's address, so it must outlive the
// presenter and stay where it is.
struct Captured {
  std::vector<std::string> writes;
  Presenter::Output output() {
    return [this](std::string_view b) { writes.emplace_back(b); };
  }
};

TEST(Presenter, FirstFrameIsSentInFullAndShowsEveryCodeAndColour) {
  Frame frame;
  // Since 7 and 256 share no factor, the first 256 cells already use each code and each attribute
  // once. Adding i / 256 changes the pairing in later blocks: code 0 has attribute 0 in cell 0 but
  // attribute 1 in cell 256.
  for (int i = 0; i < kFrameCells; ++i) {
    frame.cells[static_cast<std::size_t>(i)] =
        static_cast<std::uint16_t>((i % 256) | ((i * 7 + i / 256) % 256) << 8);
  }
  Captured captured;
  Presenter presenter(captured.output());
  presenter.present(frame);
  ASSERT_EQ(captured.writes.size(), 1u);  // one write per frame
  TerminalModel model;
  model.feed(captured.writes[0]);
  EXPECT_EQ(mismatch(model, frame), "");
  // Blanks count as well: a full send writes each cell and does not rely on an erase to produce
  // some of them.
  EXPECT_EQ(model.glyphsWritten, kFrameCells);
}

TEST(Presenter, ColoursMapToTheTerminalsNumbers) {
  struct Case {
    int attribute;
    std::string sgr;  // parameters sent from an unknown state
  };
  const Case cases[] = {
      {0x1F, "0;97;44"}, {0x4E, "0;93;41"},   {0x07, "0;37;40"},   {0x00, "0;30;40"},
      {0x08, "0;90;40"}, {0x36, "0;33;46"},   {0x63, "0;36;43"},   {0x59, "0;94;45"},
      {0x2C, "0;91;42"}, {0xF1, "0;34;47;5"}, {0x8F, "0;97;40;5"},
  };
  for (const Case& c : cases) {
    Frame frame;
    frame.cells.fill(word('x', c.attribute));
    Captured captured;
    Presenter presenter(captured.output());
    presenter.present(frame);
    ASSERT_EQ(captured.writes.size(), 1u);
    const std::string& out = captured.writes[0];
    EXPECT_NE(out.find("\x1b[" + c.sgr + "m"), std::string::npos) << std::hex << c.attribute;
    // One colour for the whole screen: set once only.
    const std::string sequence = "\x1b[" + c.sgr + "m";
    EXPECT_EQ(out.find(sequence), out.rfind(sequence)) << std::hex << c.attribute;
    TerminalModel model;
    model.feed(out);
    EXPECT_EQ(mismatch(model, frame), "") << std::hex << c.attribute;
  }
}

TEST(Presenter, SendsOnlyTheCellsThatChanged) {
  Captured captured;
  Presenter presenter(captured.output());
  TerminalModel model;
  Frame frame = mainLikeFrame();
  presenter.present(frame);
  model.feed(captured.writes.back());

  // The same frame again sends nothing at all.
  presenter.present(frame);
  // The count stays at 1 because an update without any bytes must not reach the output callback at
  // all.
  EXPECT_EQ(captured.writes.size(), 1u);

  struct Change {
    int row, column;
    std::uint16_t value;
  };
  // The changes build on one another in the same frame. They cover neighbouring cells with
  // different colours, the corners at 1,1, 25,1 and 25,80, a blinking blank, and code 1, which
  // must arrive as a glyph and not as a control byte.
  const Change changes[] = {
      {10, 40, word('A', 0x1F)},   {10, 41, word('B', 0x4E)}, {1, 1, word('#', 0x07)},
      {25, 80, word('Z', 0x1F)},   {24, 80, word(' ', 0x8C)}, {12, 3, word('\xB0', 0x1F)},
      {25, 1, word('\x01', 0x70)},
  };
  for (const Change& c : changes) {
    frame.cells[static_cast<std::size_t>((c.row - 1) * 80 + c.column - 1)] = c.value;
    const std::size_t before = captured.writes.size();
    presenter.present(frame);
    ASSERT_EQ(captured.writes.size(), before + 1);
    const std::string& out = captured.writes.back();
    model.feed(out);
    EXPECT_EQ(model.glyphsWritten, 1) << c.row << "," << c.column;
    // Leaves room for one absolute move, one full colour change and one glyph: "24;80H" with its
    // introducer takes 8 bytes, "0;91;40;5m" takes 12 and a glyph up to 3, which makes 23.
    // Resending neighbouring cells or setting colours twice would soon exceed the limit.
    EXPECT_LE(out.size(), 32u) << c.row << "," << c.column;
    EXPECT_EQ(mismatch(model, frame), "") << c.row << "," << c.column;
  }
}

TEST(Presenter, RandomEditsAlwaysLeaveTheTerminalShowingTheFrame) {
  // The fixed seed makes each run repeat the same edits, so a failing step number can be
  // reproduced. Adding or reordering calls to random() changes all the steps after it.
  std::mt19937 random(20240611);
  Captured captured;
  Presenter presenter(captured.output());
  TerminalModel model;
  Frame frame = mainLikeFrame();
  const int attributes[] = {0x1F, 0x4E, 0x4F, 0x07, 0x00, 0x8E, 0x1F, 0x1F};
  for (int step = 0; step < 400; ++step) {
    // Zero edits is a wanted case: only the cursor may then differ from the previous frame.
    const int edits = static_cast<int>(random() % 6);
    for (int e = 0; e < edits; ++e) {
      const int start = static_cast<int>(random() % static_cast<unsigned>(kFrameCells));
      const int length = static_cast<int>(random() % 12) + 1;
      const int attribute = attributes[random() % 8];
      // A run may cross the end of a row, which tests that the presenter moves to the next row
      // itself. It is cut at the last cell of the frame.
      for (int k = start; k < std::min(kFrameCells, start + length); ++k) {
        frame.cells[static_cast<std::size_t>(k)] =
            static_cast<std::uint16_t>(random() % 256 | static_cast<unsigned>(attribute) << 8);
      }
    }
    frame.cursorVisible = random() % 2 == 0;
    frame.blockCursor = random() % 2 == 0;
    frame.cursorRow = static_cast<int>(random() % 25) + 1;
    frame.cursorColumn = static_cast<int>(random() % 80) + 1;
    // Happens at steps 0, 97, 194, 291 and 388. The model is not cleared, so the full resend has
    // to replace whatever the old screen still shows.
    if (step % 97 == 0) presenter.invalidate();
    model.feed(presenter.compose(frame));
    ASSERT_EQ(mismatch(model, frame), "") << "step " << step;
  }
}

TEST(Presenter, BottomRightCellNeverScrolls) {
  Captured captured;
  Presenter presenter(captured.output());
  TerminalModel model;
  Frame frame;
  frame.cells.fill(word('.', 0x1F));
  presenter.present(frame);
  model.feed(captured.writes.back());
  // Row 25 then column 80 then the cells after it on other rows.
  for (std::size_t column : {79u, 80u}) frame.cells[24 * 80 + column - 1] = word('!', 0x4E);
  frame.cells[0] = word('?', 0x4E);
  presenter.present(frame);
  model.feed(captured.writes.back());
  EXPECT_FALSE(model.scrolled);
  EXPECT_EQ(mismatch(model, frame), "");
  // Stricter than the scrolled flag, which a line feed above the last row would not set.
  EXPECT_EQ(captured.writes.back().find('\n'), std::string::npos);
}

TEST(Presenter, CursorPlaceShapeAndVisibility) {
  Captured captured;
  Presenter presenter(captured.output());
  TerminalModel model;
  Frame frame;
  presenter.present(frame);
  model.feed(captured.writes.back());
  EXPECT_FALSE(model.cursorVisible);

  frame.cursorVisible = true;
  frame.cursorRow = 9;
  frame.cursorColumn = 51;
  frame.blockCursor = false;
  presenter.present(frame);
  // The cells are unchanged, so these are the cursor's bytes alone: shape, then place, then
  // visibility. Showing it last keeps it from appearing briefly at its old place or in its old
  // shape.
  EXPECT_EQ(captured.writes.back(), "\x1b[4 q\x1b[9;51H\x1b[?25h");
  model.feed(captured.writes.back());

  frame.blockCursor = true;  // insert mode
  frame.cursorColumn = 52;
  presenter.present(frame);
  // From 9,51 to 9,52 a one-column step is shorter than an absolute move, and the cursor is
  // already visible, so no show sequence is repeated.
  EXPECT_EQ(captured.writes.back(), "\x1b[2 q\x1b[C");
  model.feed(captured.writes.back());
  EXPECT_EQ(mismatch(model, frame), "");

  frame.cursorVisible = false;
  presenter.present(frame);
  EXPECT_EQ(captured.writes.back(), "\x1b[?25l");
}

TEST(Presenter, BellsTravelWithTheFrame) {
  Captured captured;
  Presenter presenter(captured.output());
  Frame frame;
  presenter.present(frame);
  frame.bells = 2;
  presenter.present(frame);
  // Nothing but the bell count differs from the previous frame, yet output is still due. Bells are
  // events to ring, not state to compare, so going back to 0 below sends nothing.
  EXPECT_EQ(captured.writes.back(), "\a\a");
  frame.bells = 0;
  presenter.present(frame);
  EXPECT_EQ(captured.writes.size(), 2u);
}

TEST(Presenter, SmallTerminalShowsANoticeThenTheWholeScreenOnceLargeEnough) {
  Captured captured;
  Presenter presenter(captured.output());
  Frame frame = mainLikeFrame();
  presenter.present(frame);

  presenter.setWindowSize(20, 70);
  frame.cells[100] = word('q', 0x4E);
  presenter.present(frame);
  ASSERT_EQ(captured.writes.size(), 2u);
  // The notice may be longer than the terminal is wide, so only the part that fits in 70 columns
  // is expected.
  const std::string notice = Presenter::notice(20, 70).substr(0, 70);
  EXPECT_NE(captured.writes.back().find(notice), std::string::npos);
  TerminalModel small(20, 70);
  small.feed(captured.writes.back());
  EXPECT_TRUE(small.errors.empty());
  EXPECT_FALSE(small.cursorVisible);

  // Changes while too small are kept but not sent; bells still ring.
  frame.cells[101] = word('r', 0x4E);
  frame.bells = 1;
  presenter.present(frame);
  // The notice is already on the screen and is not sent again, so the bell is the whole output.
  EXPECT_EQ(captured.writes.back(), "\a");
  frame.bells = 0;

  presenter.setWindowSize(30, 100);
  // The argument refers to the presenter's own stored frame, so present() must work when its input
  // and its memory are the same object. It also shows that both edits made while the terminal was
  // too small were kept.
  presenter.present(presenter.lastFrame());
  TerminalModel large(30, 100);
  large.feed(captured.writes.back());
  EXPECT_EQ(mismatch(large, frame), "");
  EXPECT_EQ(large.glyphsWritten, kFrameCells);
  EXPECT_EQ(large.at(26, 1), TerminalModel::Cell{});  // beyond the grid: default blank
  EXPECT_EQ(large.at(1, 81), TerminalModel::Cell{});
}

TEST(Presenter, FdOutputWritesEachFrameWhole) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Presenter presenter(Presenter::fdOutput(fds[1]));
  Frame frame = mainLikeFrame();
  // A second presenter in the same starting state composes the same bytes, which gives the
  // expected text without going through the descriptor.
  Presenter twin([](std::string_view) {});
  const std::string expected = twin.compose(frame);
  // The same thread writes here and reads later, so the frame has to fit in the pipe's buffer;
  // otherwise write() would wait for a reader that never comes.
  presenter.present(frame);
  ::close(fds[1]);
  std::string got;
  char buffer[4096];
  // The loop ends when read() returns 0, which needs the write end to have been closed first.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(got, expected);
}

TEST(Cp437, TableCoversTheDisplaysCharacters) {
  struct Case {
    int code;
    char32_t unicode;
  };
  const Case cases[] = {
      {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {13, U'\u266A'},  {31, U'\u25BC'},
      {32, U' '},       {65, U'A'},       {126, U'~'},      {127, U'\u2302'}, {130, U'\u00E9'},
      {176, U'\u2591'}, {177, U'\u2592'}, {178, U'\u2593'}, {179, U'\u2502'}, {186, U'\u2551'},
      {196, U'\u2500'}, {205, U'\u2550'}, {201, U'\u2554'}, {218, U'\u250C'}, {219, U'\u2588'},
      {224, U'\u03B1'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.unicode) << c.code;
  }
  // Every code but 0 maps back to itself, so no two codes share a character.
  for (int code = 1; code < 256; ++code) {
    // Code 0 is left out because it shares the space with code 32, and the space maps back to 32.
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);
  // Code 10 displays a glyph in this table, so the newline character itself has no code and gives
  // -1, like any character outside the table.
  EXPECT_EQ(unicodeToCp437(U'\n'), -1);

  std::string utf8;
  // The three characters take three, two and four bytes in UTF-8, and each call appends to what
  // the string already holds.
  appendUtf8(utf8, U'\u2554');
  appendUtf8(utf8, U'\u00E9');
  appendUtf8(utf8, U'\U0001F600');
  EXPECT_EQ(utf8, "\xE2\x95\x94\xC3\xA9\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace splintra::terminal
