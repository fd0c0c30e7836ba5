// What the input-change check costs the engine, on texts in memory (prints figures, judges
// nothing): the examination's scan of 4,019 lines with and without the page digests it takes
// for the check, and a page's copy into its body with and without the digest the splitting
// pass compares. The difference of each pair is the check's share of that pass.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/examined_text.h"
#include "engine/line_passes.h"
#include "engine/line_reader.h"
#include "engine/page_body.h"
#include "engine/page_digests.h"
#include "files/text_file.h"

namespace {

using namespace splintra;

std::string makeText(int lines, std::size_t width, std::string_view lineEnd) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * (width + lineEnd.size()));
  for (int n = 1; n <= lines; ++n) {
    for (std::size_t i = 0; i < width; ++i)
      text += static_cast<char>('A' + (static_cast<std::size_t>(n) + i) % 26);
    text += lineEnd;
  }
  return text;
}

// The examination's scan: every line found, and with `digests` every page digested.
void scan(benchmark::State& state, bool digests, std::string_view lineEnd,
          engine::LineRules rules) {
  const std::string text = makeText(4019, static_cast<std::size_t>(state.range(0)), lineEnd);
  for (auto _ : state) {
    auto input = files::TextInput::fromMemory("IN.TXT", text.data(), text.size());
    engine::ExaminedText examined;
    engine::PageDigests pages(input, rules);
    engine::LineNumber next = 1;
    while (!engine::atTextEnd(input, rules)) {
      const engine::LineSpan span = engine::skipTextLineNoting(input, input.base(), rules);
      if (digests) {
        pages.addSpan(span);
        if (next % engine::kPageLines == engine::kPageLines - 1) pages.finishPage(examined);
      } else {
        benchmark::DoNotOptimize(span);
      }
      ++next;
    }
    if (digests) pages.finishRemainder(examined, next - 1);
    benchmark::DoNotOptimize(examined.digests.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_ScanCrLf(benchmark::State& state) {
  scan(state, false, "\r\n", engine::LineRules::Dos);
}
void BM_ScanCrLfDigested(benchmark::State& state) {
  scan(state, true, "\r\n", engine::LineRules::Dos);
}
void BM_ScanLf(benchmark::State& state) {
  scan(state, false, "\n", engine::LineRules::Linux);
}
void BM_ScanLfDigested(benchmark::State& state) {
  scan(state, true, "\n", engine::LineRules::Linux);
}
BENCHMARK(BM_ScanCrLf)->Arg(80)->Arg(32000);
BENCHMARK(BM_ScanCrLfDigested)->Arg(80)->Arg(32000);
BENCHMARK(BM_ScanLf)->Arg(80)->Arg(32000);
BENCHMARK(BM_ScanLfDigested)->Arg(80)->Arg(32000);

// A page of 60 lines put into its body: copied alone, or copied and digested.
void body(benchmark::State& state, bool digested) {
  const std::string page = makeText(60, static_cast<std::size_t>(state.range(0)), "\r\n");
  engine::PageBody checked(page.size());
  std::vector<char> plain(page.size());
  for (auto _ : state) {
    if (digested) {
      checked.clear();
      benchmark::DoNotOptimize(checked.addLines(page));
      benchmark::DoNotOptimize(checked.digest());
    } else {
      std::memcpy(plain.data(), page.data(), page.size());
      benchmark::DoNotOptimize(plain.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
}

void BM_PageCopied(benchmark::State& state) {
  body(state, false);
}
void BM_PageCopiedDigested(benchmark::State& state) {
  body(state, true);
}
BENCHMARK(BM_PageCopied)->Arg(80)->Arg(32000);
BENCHMARK(BM_PageCopiedDigested)->Arg(80)->Arg(32000);

}  // namespace

BENCHMARK_MAIN();
