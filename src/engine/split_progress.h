#pragma once
// What the engine tells the screens while it works. Every report is made synchronously
// from inside the engine, returns at once and must not call back into the engine.

#include <cstdint>
#include <string_view>

namespace splintra::engine {

class SplitProgress {
 public:
  virtual ~SplitProgress() = default;

  // The examination pass has opened the input and is about to read its first line.
  virtual void examineStarted(std::string_view inputPath) = 0;
  // A line has been counted; the argument is the count so far plus one.
  virtual void lineCounted(std::int32_t nextLineNumber) = 0;
  // The splitting pass is about to open the input.
  virtual void splitStarted(std::string_view inputPath) = 0;
  // A line has been read and kept in its slot, before any page is written for it.
  virtual void lineRead(std::int32_t lineNumber) = 0;
  // A page file has been created; nothing of its text has been written yet.
  virtual void pageFileStarted(std::string_view fileName) = 0;
  // A file of an old output set has just been deleted; the name is padded to 12 characters.
  virtual void deletingFile(std::string_view paddedName) = 0;
  // A pass has consumed `consumed` bytes of its input, whose size at open was `size`. Made
  // at least once for every 1 MiB consumed, also inside one long line or a run of dropped
  // bytes, so a listener hears from the engine however the input is shaped. Never made
  // while a page file is open.
  virtual void inputAdvanced(std::uint64_t consumed, std::uint64_t size) {
    (void)consumed;
    (void)size;
  }
  // A pass has read one more line and consumed `consumed` bytes of its input, whose size at
  // open was `size`: made for every line, right before its lineCounted or lineRead, so a
  // listener can follow the bytes of an input smaller than the interval above. Never made
  // while a page file is open.
  virtual void lineConsumed(std::uint64_t consumed, std::uint64_t size) {
    (void)consumed;
    (void)size;
  }
  // Whether the reports made for every line (lineCounted, lineRead, lineConsumed) are heard
  // at all: asked once per pass, and when not, the passes make none of them.
  virtual bool followsLines() const { return true; }
};

// Reports to nobody: for work that no one watches.
class SilentProgress : public SplitProgress {
 public:
  void examineStarted(std::string_view) override {}
  void lineCounted(std::int32_t) override {}
  void splitStarted(std::string_view) override {}
  void lineRead(std::int32_t) override {}
  void pageFileStarted(std::string_view) override {}
  void deletingFile(std::string_view) override {}
  bool followsLines() const override { return false; }
};

}  // namespace splintra::engine
