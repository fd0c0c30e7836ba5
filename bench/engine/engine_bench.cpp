// Times a whole split job (engine_driver) against `split -l 60` on the same input, and
// reports the engine's peak resident memory. It prints figures and judges nothing.
//
//   cmake --build build --target engine_bench && build/bench/engine/engine_bench [runs [cpu|nopin]]
//
// Two inputs of 4,019 lines are generated in a scratch directory under /tmp: (a) lines of
// 80 characters, (b) lines of 32,000 characters (about 128 MB). Each program runs as its
// own process in an empty output directory. After a few warm-up pairs (page cache, loader)
// the two run as `runs` pairs (default 31), alternating which goes first. Per input it
// prints, for wall time and for CPU time (user + system): each program's median with its
// interquartile range, the ratio of the medians (ours / split), and the median and
// interquartile range of the per-pair ratios, which cancel much of the machine's drift.
// Then the peak resident set of each (wait4). The benchmark and both programs are bound to
// one processor (the one given, else the one that serves the fewest device interrupts) unless
// "nopin" is given: the machine's noise then mostly stays out of the comparison. Targets: ratio
// <= 1.2 on both inputs, our peak <= 8 MB on (b).

#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWarmUpPairs = 3;

// The processor this process may use that has served the fewest device interrupts (the
// numbered rows of /proc/interrupts), so that neither program shares its processor with a
// disk's or network's interrupts; the lowest such number above 0 on a tie, or -1.
int quietestProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  std::vector<long long> served;
  std::ifstream interrupts("/proc/interrupts");
  std::string line;
  if (std::getline(interrupts, line)) {
    std::istringstream header(line);
    std::string name;
    while (header >> name) served.push_back(0);
  }
  while (std::getline(interrupts, line)) {
    std::istringstream row(line);
    std::string label;
    row >> label;
    if (label.empty() || !std::isdigit(static_cast<unsigned char>(label[0]))) continue;
    long long count = 0;
    for (std::size_t cpu = 0; cpu < served.size() && row >> count; ++cpu) served[cpu] += count;
  }
  const auto servedBy = [&](int cpu) {
    return static_cast<std::size_t>(cpu) < served.size() ? served[static_cast<std::size_t>(cpu)]
                                                         : 0;
  };
  int best = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    // Fewer interrupts first; among equals, processor 0 (the system's housekeeping) last.
    const auto key = std::pair(servedBy(cpu), cpu == 0);
    if (best < 0 || key < std::pair(servedBy(best), best == 0)) best = cpu;
  }
  return best;
}

// Binds this process, and so every program it starts, to one processor: the one given, or
// the quietest when cpu < 0. Gives the processor, or -1 when binding failed. With the
// parent, the child and its successor all on one processor the runs find the same caches
// and no migration; the spread of the figures shrinks several times over.
int bindToProcessor(int cpu) {
  if (cpu < 0) cpu = quietestProcessor();
  if (cpu < 0) return -1;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return ::sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

struct Run {
  double seconds = 0;     // wall time
  double cpuSeconds = 0;  // user + system
  long peakKiB = 0;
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

// The q-quantile (0..1) of v, interpolated between neighbours.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto low = static_cast<std::size_t>(at);
  const std::size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

struct Spread {
  double median, q1, q3;
};

Spread spreadOf(const std::vector<double>& v) {
  return {quantile(v, 0.5), quantile(v, 0.25), quantile(v, 0.75)};
}

void printTimes(const char* what, const std::vector<double>& ours,
                const std::vector<double>& theirs) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
  const Spread o = spreadOf(ours), t = spreadOf(theirs), r = spreadOf(ratios);
  std::printf("  %-4s ours %7.2f ms [%7.2f %7.2f]  split %7.2f ms [%7.2f %7.2f]\n", what,
              o.median * 1e3, o.q1 * 1e3, o.q3 * 1e3, t.median * 1e3, t.q1 * 1e3, t.q3 * 1e3);
  std::printf("       ratio of medians %5.3f   paired ratio median %5.3f [%5.3f %5.3f]\n",
              o.median / t.median, r.median, r.q1, r.q3);
}

void compare(const char* label, const fs::path& input, const fs::path& out, int runs) {
  const std::vector<std::string> oursArgs{SPLINTRA_ENGINE_DRIVER, input.string(), "ABC",
                                          "Benchmark"};
  const std::vector<std::string> theirsArgs{"split", "-l", "60", input.string(), "x"};
  const auto runOnce = [&](const std::vector<std::string>& args) {
    emptyDirectory(out);
    return runIn(out, args);
  };
  // Warm-up: the input into the page cache, both programs' files and pages mapped once.
  for (int i = 0; i < kWarmUpPairs; ++i) {
    runOnce(oursArgs);
    runOnce(theirsArgs);
  }
  std::vector<double> ours, theirs, oursCpu, theirsCpu;
  long oursPeak = 0, theirsPeak = 0;
  for (int i = 0; i < runs; ++i) {
    // Pairs alternate which program goes first, so neither always finds the other's
    // dirty pages being written back or its files just deleted.
    Run a, b;
    if (i % 2 == 0) {
      a = runOnce(oursArgs);
      b = runOnce(theirsArgs);
    } else {
      b = runOnce(theirsArgs);
      a = runOnce(oursArgs);
    }
    ours.push_back(a.seconds);
    theirs.push_back(b.seconds);
    oursCpu.push_back(a.cpuSeconds);
    theirsCpu.push_back(b.cpuSeconds);
    oursPeak = std::max(oursPeak, a.peakKiB);
    theirsPeak = std::max(theirsPeak, b.peakKiB);
  }
  emptyDirectory(out);
  std::printf("%s (%.1f MB)\n", label, static_cast<double>(fs::file_size(input)) / 1e6);
  printTimes("wall", ours, theirs);
  printTimes("cpu", oursCpu, theirsCpu);
  std::printf("  peak RSS ours %6.2f MB  split %6.2f MB\n", static_cast<double>(oursPeak) / 1024.0,
              static_cast<double>(theirsPeak) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
  const std::string_view where = argc > 2 ? argv[2] : "";
  const int boundCpu =
      where == "nopin" ? -1 : bindToProcessor(where.empty() ? -1 : std::atoi(argv[2]));
  char pattern[] = "/tmp/splintra-engine-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path scratch = pattern;
  const fs::path out = scratch / "out";
  fs::create_directory(out);

  std::printf("%d alternating pairs after %d warm-up pairs; 4,019 lines each\n", runs,
              kWarmUpPairs);
  if (boundCpu >= 0) std::printf("bound to processor %d\n", boundCpu);
  std::printf(
      "times: median [first quartile, third quartile]; paired ratio = ours / split\n"
      "of the two runs of one pair\n");
  generateInput((scratch / "A.TXT").string(), 4019, 80);
  compare("(a) 80-character lines", scratch / "A.TXT", out, runs);
  fs::remove(scratch / "A.TXT");
  generateInput((scratch / "B.TXT").string(), 4019, 32000);
  compare("(b) 32,000-character lines", scratch / "B.TXT", out, runs);

  fs::remove_all(scratch);
  return 0;
}
