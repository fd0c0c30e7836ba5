#pragma once
// The presenter turns frames into terminal output. It keeps the last frame it sent and
// sends only the cells that changed, choosing the shortest cursor moves and colour changes,
// as one piece of output per frame.

#include <functional>
#include <string>
#include <string_view>

#include "terminal/frame.h"

namespace splintra::terminal {

class Presenter {
 public:
  // Receives the bytes of one frame at a time (never empty).
  using Output = std::function<void(std::string_view bytes)>;

  explicit Presenter(Output output);

  // An Output that writes each frame to a file descriptor with a single write() (repeated
  // only for the rest of a short write).
  static Output fdOutput(int fd);

  // The terminal's size in cells. Below 80 x 25 a one-line notice asks to enlarge the
  // terminal instead of the cells; once it is large enough again the screen is sent in full.
  // Until it is set the terminal is taken to be 80 x 25.
  void setWindowSize(int rows, int columns);

  // Forget what the terminal shows: the next frame is sent in full.
  void invalidate();

  // Sends what is needed to bring the terminal from the last frame to this one.
  void present(const Frame& frame);

  // The bytes present() would send, with the presenter's memory of the terminal updated as
  // if they had been sent.
  std::string compose(const Frame& frame);

  // The last frame given to present() or compose().
  const Frame& lastFrame() const { return last_; }

  // The notice shown on a terminal that is too small.
  static std::string notice(int rows, int columns);

 private:
  struct Sgr {
    int foreground = -1;  // PC colour 0-15, -1 unknown
    int background = -1;  // PC colour 0-7, -1 unknown
    int blink = -1;       // 0/1, -1 unknown
  };

  void composeCells(const Frame& frame, std::string& out);
  void composeCursor(const Frame& frame, std::string& out);
  void moveTo(int row, int column, std::string& out);
  void setAttribute(int attribute, std::string& out);
  static std::string sgrFor(const Sgr& from, int attribute);

  Output output_;
  Frame last_;
  bool screenKnown_ = false;  // the terminal shows last_
  int termRows_ = kFrameRows;
  int termColumns_ = kFrameColumns;
  bool showingNotice_ = false;
  // What the terminal is known to be in; row/column 0 when unknown.
  int row_ = 0;
  int column_ = 0;
  Sgr sgr_;
  int cursorVisible_ = -1;  // 0/1, -1 unknown
  int cursorBlock_ = -1;    // 0/1, -1 unknown
};

// PC colour numbers (blue = 1, red = 4) to ANSI ones (red = 1, blue = 4); bit 3 kept.
int ansiColor(int pcColor);

}  // namespace splintra::terminal
