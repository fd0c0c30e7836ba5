#pragma once
// Fixtures of the operator screens' tests: screen snapshots, an expected-screen model, a
// scripted key source that takes a snapshot when a marked key is taken, a frame sink that
// records progress frames, input texts, and the program's start-up state.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/field_editor.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_wait.h"
#include "screen/display.h"
#include "testing/scripted_keys.h"

namespace splintra::test {

inline constexpr std::uint8_t kPanel = 0x1F;      // BrightWhite on Blue
inline constexpr std::uint8_t kStatus = 0x4F;     // BrightWhite on Red
inline constexpr std::uint8_t kHighlight = 0x4E;  // Yellow on Red
inline constexpr std::uint8_t kCleared = 0x07;    // White on Black

// The screen at one moment.
struct Snapshot {
  screen::Display::Cells cells{};
  screen::CursorState cursor{};
  int bells = 0;

  static Snapshot of(const screen::Display& display) {
    return Snapshot{display.cells(), display.cursor(), display.bellsRung()};
  }
  const screen::ScreenCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * screen::kColumns + (column - 1))];
  }
  // The characters of row, columns first..last.
  std::string text(int row, int first, int last) const {
    std::string s;
    for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(at(row, c).character));
    return s;
  }
  // The attributes of row, columns first..last, as one byte each.
  std::vector<std::uint8_t> attributes(int row, int first, int last) const {
    std::vector<std::uint8_t> a;
    for (int c = first; c <= last; ++c) a.push_back(at(row, c).attribute);
    return a;
  }
};

inline std::vector<std::uint8_t> repeated(std::uint8_t attribute, int count) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(count), attribute);
}

// Every cell where two screens differ, as "row,col: 'a'/xx vs 'b'/yy" lines (empty when equal).
inline std::string differences(const Snapshot& actual, const Snapshot& expected,
                               const std::function<bool(int, int)>& ignore = nullptr) {
  std::string out;
  int shown = 0;
  for (int r = 1; r <= screen::kRows; ++r) {
    for (int c = 1; c <= screen::kColumns; ++c) {
      if (ignore && ignore(r, c)) continue;
      const auto& a = actual.at(r, c);
      const auto& e = expected.at(r, c);
      if (a == e) continue;
      if (++shown > 40) continue;
      char line[96];
      std::snprintf(line, sizeof line, "%d,%d: %d/%02X vs expected %d/%02X\n", r, c, a.character,
                    a.attribute, e.character, e.attribute);
      out += line;
    }
  }
  if (shown > 40) out += "... " + std::to_string(shown - 40) + " more\n";
  return out;
}

// A screen built by a test from the layout: starts cleared, texts written like writeAt.
class ExpectedScreen {
 public:
  ExpectedScreen() { snapshot_.cells.fill(screen::ScreenCell{32, kCleared}); }
  ExpectedScreen& write(std::string_view text, int row, int column, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      cell(row, column + static_cast<int>(i)) =
          screen::ScreenCell{static_cast<std::uint8_t>(text[i]), attribute};
    }
    return *this;
  }
  ExpectedScreen& fill(int top, int left, int bottom, int right, std::uint8_t character,
                       std::uint8_t attribute) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) cell(r, c) = screen::ScreenCell{character, attribute};
    return *this;
  }
  ExpectedScreen& recolour(int top, int left, int bottom, int right, std::uint8_t attribute) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) cell(r, c).attribute = attribute;
    return *this;
  }
  screen::ScreenCell& cell(int row, int column) {
    return snapshot_.cells[static_cast<std::size_t>((row - 1) * screen::kColumns + (column - 1))];
  }
  const Snapshot& snapshot() const { return snapshot_; }

 private:
  Snapshot snapshot_;
};

// Plays keys through ScriptedKeys and keeps a snapshot of the screen as it
// is when a marked key is taken (that is, what the operator sees while being asked).
class FlowScript : public keyboard::KeySource {
 public:
  FlowScript& type(std::string_view text) {
    for (char c : text) push(keyboard::keys::character(static_cast<unsigned char>(c)));
    return *this;
  }
  FlowScript& key(KeyCode key) {
    push(key);
    return *this;
  }
  FlowScript& enter() { return key(keyboard::keys::Enter); }
  // A field's text followed by Enter.
  FlowScript& field(std::string_view text) { return type(text).enter(); }
  // The screen is kept under this name when the next key is taken.
  FlowScript& mark(const std::string& name) {
    marks_[count_] = name;
    return *this;
  }

  KeyCode nextKey() override {
    const auto mark = marks_.find(taken_);
    if (mark != marks_.end()) shots_[mark->second] = Snapshot::of(screen::display());
    ++taken_;
    return keys_.nextKey();
  }

  bool has(const std::string& name) const { return shots_.count(name) != 0; }
  const Snapshot& at(const std::string& name) const {
    static const Snapshot none{};
    const auto it = shots_.find(name);
    return it == shots_.end() ? none : it->second;
  }
  std::size_t remaining() const { return keys_.remaining(); }

 private:
  void push(KeyCode key) {
    keys_.add(ScriptItem(key));
    ++count_;
  }
  ScriptedKeys keys_;
  std::map<std::size_t, std::string> marks_;
  std::map<std::string, Snapshot> shots_;
  std::size_t count_ = 0;
  std::size_t taken_ = 0;
};

// Keeps a copy of the screen for every frame presented at a given moment.
class FrameRecorder : public screen::FrameSink {
 public:
  explicit FrameRecorder(screen::FrameMoment moment) : moment_(moment) {}
  void present(const screen::Display& display, screen::FrameMoment moment) override {
    if (moment == moment_) frames.push_back(Snapshot::of(display));
  }
  std::vector<Snapshot> frames;

 private:
  screen::FrameMoment moment_;
};

// "Line 1 of the input", "Line 2 of the input", ...
inline std::vector<std::string> inputLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Line " + std::to_string(i) + " of the input");
  return lines;
}

inline std::string crlfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

inline std::string filled(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The screen, the insert state, the field settings and the key source as a program has them
// at start, with `source` delivering the keys; endFreshProgram() detaches everything again.
inline void startFreshProgram(keyboard::KeySource& source) {
  screen::display().reset();
  keyboard::setInsertState(false);
  keyboard::fieldSettings() = keyboard::FieldSettings{};
  keyboard::setKeySource(&source);
}
inline void endFreshProgram() {
  keyboard::setKeySource(nullptr);
  screen::display().attach(nullptr);
  screen::display().reset();
}

}  // namespace splintra::test
