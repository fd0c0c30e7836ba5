// Times a whole split job (engine_driver) against `split -l 60` on the same input, and
// reports the engine's peak resident memory. It prints figures and judges nothing.
//
//   cmake --build build --target engine_bench && build/bench/engine/engine_bench [runs]
//
// Two inputs of 4,019 lines are generated in a scratch directory under /tmp: (a) lines of
// 80 characters, (b) lines of 32,000 characters (about 128 MB). Each program runs as its
// own process in an empty output directory, the two alternating `runs` times (default 11);
// the median wall times and CPU times (user + system), their ratios (ours / split) and the
// peak resident set of each (wait4) are printed per input. Targets: ratio <= 1.2 on both inputs,
// our peak <= 8 MB on (b).

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Run {
  double seconds;     // wall time
  double cpuSeconds;  // user + system
  long peakKiB;
};

double secondsOf(const struct timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

void generateInput(const std::string& path, int lines, std::size_t width) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string line(width, ' ');
  for (int n = 1; n <= lines; ++n) {
    for (std::size_t i = 0; i < width; ++i) line[i] = static_cast<char>('A' + (n + i) % 26);
    out << line << "\r\n";
  }
  if (!out) {
    std::fprintf(stderr, "engine_bench: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void emptyDirectory(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
}

// Runs argv in dir and gives its wall time and peak resident set.
Run runIn(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  const auto stop = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "engine_bench: %s failed (status %d)\n", args[0].c_str(), status);
    std::exit(1);
  }
  return {std::chrono::duration<double>(stop - start).count(),
          secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime), usage.ru_maxrss};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void compare(const char* label, const fs::path& input, const fs::path& out, int runs) {
  std::vector<double> ours, theirs, oursCpu, theirsCpu;
  long oursPeak = 0, theirsPeak = 0;
  for (int i = 0; i < runs; ++i) {
    emptyDirectory(out);
    const Run a = runIn(out, {SPLINTRA_ENGINE_DRIVER, input.string(), "ABC", "Benchmark"});
    emptyDirectory(out);
    const Run b = runIn(out, {"split", "-l", "60", input.string(), "x"});
    ours.push_back(a.seconds);
    theirs.push_back(b.seconds);
    oursCpu.push_back(a.cpuSeconds);
    theirsCpu.push_back(b.cpuSeconds);
    oursPeak = std::max(oursPeak, a.peakKiB);
    theirsPeak = std::max(theirsPeak, b.peakKiB);
  }
  const double o = median(ours), t = median(theirs);
  const double oc = median(oursCpu), tc = median(theirsCpu);
  std::printf("%s (%.1f MB)\n", label, static_cast<double>(fs::file_size(input)) / 1e6);
  std::printf("  wall  ours %8.2f ms  split %8.2f ms  ratio %5.2f\n", o * 1e3, t * 1e3, o / t);
  std::printf("  cpu   ours %8.2f ms  split %8.2f ms  ratio %5.2f\n", oc * 1e3, tc * 1e3, oc / tc);
  std::printf("  peak RSS ours %6.2f MB  split %6.2f MB\n", static_cast<double>(oursPeak) / 1024.0,
              static_cast<double>(theirsPeak) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  char pattern[] = "/tmp/splintra-engine-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path scratch = pattern;
  const fs::path out = scratch / "out";
  fs::create_directory(out);

  std::printf("median of %d alternating runs; 4,019 lines each\n", runs);
  generateInput((scratch / "A.TXT").string(), 4019, 80);
  compare("(a) 80-character lines", scratch / "A.TXT", out, runs);
  fs::remove(scratch / "A.TXT");
  generateInput((scratch / "B.TXT").string(), 4019, 32000);
  compare("(b) 32,000-character lines", scratch / "B.TXT", out, runs);

  fs::remove_all(scratch);
  return 0;
}
