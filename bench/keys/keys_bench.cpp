// How fast the key decoder turns terminal bytes into keys, and what one keystroke costs
// the field editor in a 40-cell field (typing redraws the whole field).

#include <benchmark/benchmark.h>

#include <string>

#include "keyboard/field_editor.h"
#include "keyboard/key_codes.h"
#include "keyboard/key_wait.h"
#include "screen/display.h"
#include "screen/text_surface.h"
#include "terminal/key_decoder.h"
#include "testing/scripted_keys.h"

namespace {

using namespace splintra;

// A mixed stream: letters, control codes, CSI and SS3 sequences, UTF-8.
std::string mixedStream(std::size_t keys) {
  const char* pieces[] = {"a",      "Z",         " ",       "\r",       "\x7f",     "\x1b[A",
                          "\x1bOP", "\x1b[1;5D", "\x1b[3~", "\x1b[21~", "\xc3\xa9", "\xe2\x96\x91"};
  std::string s;
  for (std::size_t i = 0; i < keys; ++i) s += pieces[(i * 7) % std::size(pieces)];
  return s;
}

void BM_DecodeMixedStream(benchmark::State& state) {
  const std::string stream = mixedStream(static_cast<std::size_t>(state.range(0)));
  std::size_t keys = 0;
  for (auto _ : state) {
    terminal::KeyDecoder decoder;
    for (std::size_t at = 0; at < stream.size(); at += 4096) {
      decoder.feed(std::string_view(stream).substr(at, 4096), 0);
      while (auto key = decoder.take()) {
        benchmark::DoNotOptimize(*key);
        ++keys;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
  state.counters["keys/s"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeMixedStream)->Arg(10000);

// Fills a 40-cell field (40 typed characters, each redrawing the field) and ends it.
void BM_EditFortyCharacterField(benchmark::State& state) {
  screen::display().reset();
  keyboard::configureField(" ", 0, -1, -1, 0);
  const std::string text(40, 'x');
  for (auto _ : state) {
    test::ScriptedKeys keys{text, keyboard::keys::Enter};
    keyboard::setKeySource(&keys);
    std::string buffer(40, ' ');
    int length = 0;
    screen::placeCursor(10, 6);
    benchmark::DoNotOptimize(keyboard::editField(buffer, length, 39, 0, 0x1F));
  }
  keyboard::setKeySource(nullptr);
  state.counters["keystrokes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 41), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EditFortyCharacterField);

}  // namespace

BENCHMARK_MAIN();
