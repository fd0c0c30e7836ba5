// Times a whole split job against `split -l 60` on the same input, in one table over the
// input's shape, the file system, the number of unrelated files in the folder and the
// length of the input's path. It prints figures and judges nothing.
//
//   cmake --build build-rel --target engine_bench splintra
//   build-rel/bench/engine/engine_bench [runs [cpu|nopin]] [--only SECTIONS]
//                                       [--ours DRIVER] [--program PROGRAM]
//
// Each row runs both programs as processes of their own, in the same output folder, first as
// a few warm-up pairs (page cache, loader), then as `runs` pairs (default 21) that alternate
// which one goes first. Between two runs only the page files of the run before are removed,
// never the folder's unrelated files. A row prints the median wall time of each with its
// quartiles, and the median and quartiles of the per-pair ratio ours / split, which cancel
// much of the machine's drift. The benchmark and both programs are bound to one processor
// (the one given, else the one that serves the fewest device interrupts) unless "nopin".
//
// Forms: the shapes and folders rows are timed twice, once per form of "ours":
//   engine   the engine driver (ours INPUT ABC Benchmark): the split job alone;
//   cli      the command-line program as users run it (splintra -q -y -p ABC INPUT), a whole
//            process with its option parsing, folder lock, set check and deletion; "n/a"
//            when the built program has no such form.
//   floor    (after each cli row, when the floor program was built) the command-line program
//            against the floor (../shared/perf/tools/floor.c, built as cc -O2 -fPIE -pie):
//            the least work that writes the same pages, its times in the "split" columns,
//            so that the ratio is ours / floor beside the cli row's ours / split.
//   listing  (folders rows only) a program that lists the folder and does nothing else: the
//            floor of any job that must know the names in its folder, as split does not.
// The paths rows time the engine driver only.
//
// Memory, per program and row:
//   VmHWM        the peak resident set (wait4's ru_maxrss) of the timed runs: every page the
//                process had mapped in at once, including page-cache pages of files it
//                mapped (a read-only mapping of the input counts here in full).
//   peak anon    the peak of RssAnon, sampled from /proc/<pid>/status every 0.1 ms in one
//                untimed run: the process's own private memory (heap, stacks, buffers),
//                which a mapped input adds nothing to.
//
// Sections (--only takes a comma-separated list; all by default):
//   shapes   4,019 x 80, x 800, x 8,000, x 32,000 and 130 x 80 characters, on ext4 (/tmp)
//            and on tmpfs (/dev/shm), in an empty folder, path of 30 characters
//   folders  4,019 x 80 in a folder of 1,000, 10,000 and 50,000 unrelated files, both
//            file systems
//   paths    4,019 x 32,000 through input paths of 10 to 70 characters, both file systems
//   scale    the command line on 12,500,000 lines x 80 characters (1 GB, LF line ends as
//            Linux text has them; 208,334 pages), both file systems, the input-change check
//            on: the whole process against split -l 60, at most 7 pairs after one warm-up
//            pair (each run writes 208,334 files)
//   set      --check and --join of a set read back (splintra --check -p ABC, splintra --join
//            -p ABC > /dev/null) against cat of its pages into /dev/null (find . -name
//            'ABC*.ASC' -print0 | sort -z | xargs -0 cat), both as whole processes: a set of
//            67 pages (4,019 x 80) and of 208,334 pages (12,500,000 x 80, 1 GB), both file
//            systems. The set is written by the benchmark in the page layout, not by a job.
//            Each such row is followed by what each program read (rchar and read calls of
//            /proc/<pid>/io, from the sampled run) against the bytes of the pages.
// --ours names another engine driver and --program another command-line program to time as
// "ours" (an older build, say).

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWarmUpPairs = 3;
constexpr int kLines = 4019;
constexpr std::size_t kDefaultPathLength = 30;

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
    if (!CPU_ISSET(static_cast<std::size_t>(cpu), &allowed)) continue;
    // Fewer interrupts first; among equals, processor 0 (the system's housekeeping) last.
    const auto key = std::pair(servedBy(cpu), cpu == 0);
    if (best < 0 || key < std::pair(servedBy(best), best == 0)) best = cpu;
  }
  return best;
}

// Binds this process, and so every program it starts, to one processor: the one given, or
// the quietest when cpu < 0. Gives the processor, or -1 when binding failed.
int bindToProcessor(int cpu) {
  if (cpu < 0) cpu = quietestProcessor();
  if (cpu < 0) return -1;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(static_cast<std::size_t>(cpu), &one);
  return ::sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "engine_bench: %s\n", what.c_str());
  std::exit(1);
}

void generateInput(const std::string& path, int lines, std::size_t width,
                   std::string_view lineEnd = "\r\n") {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string line(width, ' ');
  for (int n = 1; n <= lines; ++n) {
    for (std::size_t i = 0; i < width; ++i)
      line[i] = static_cast<char>('A' + (static_cast<std::size_t>(n) + i) % 26);
    out << line << lineEnd;
  }
  if (!out) fail("cannot write " + path);
}

// Unrelated files U00000.DAT ... in dir, up to count of them.
void fillFolder(const fs::path& dir, int count) {
  char name[32];
  for (int n = 0; n < count; ++n) {
    std::snprintf(name, sizeof name, "U%05d.DAT", n);
    const int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create " + (dir / name).string());
    ::close(fd);
  }
}

// The outputs a run may have left: page files ABC001.ASC to ABC199.ASC and split's xaa to
// xzz. Removed by name, so the cost does not grow with the folder.
void removeOutputs(const fs::path& dir) {
  char name[32];
  for (int n = 1; n <= 199; ++n) {
    std::snprintf(name, sizeof name, "ABC%03d.ASC", n);
    ::unlink((dir / name).c_str());
  }
  for (char a = 'a'; a <= 'z'; ++a) {
    for (char b = 'a'; b <= 'z'; ++b) {
      const char pair[] = {'x', a, b, '\0'};
      ::unlink((dir / pair).c_str());
    }
  }
}

// Every entry of dir: the outputs of a run of the scale rows, too many to name one by one.
void removeEverything(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
}

struct Run {
  double seconds = 0;
  long peakKiB = 0;   // ru_maxrss: VmHWM
  long anonKiB = -1;  // sampled peak of RssAnon, when sampled
};

// RssAnon of a process in KiB, or -1.
long rssAnonOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[4096];
  const ssize_t count = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (count <= 0) return -1;
  text[count] = '\0';
  const char* at = std::strstr(text, "RssAnon:");
  return at == nullptr ? -1 : std::atol(at + 8);
}

// Starts argv in dir, its standard input and output on /dev/null (and its standard error
// too when quiet); gives the child.
pid_t startIn(const fs::path& dir, const std::vector<std::string>& args, bool quiet) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) fail("fork failed");
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    if (quiet) ::dup2(null, 2);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

// Runs argv in dir; gives its wall time and peak resident set, and with sample its sampled
// peak of RssAnon. The program's output goes to /dev/null. ok is false when it failed.
Run runIn(const fs::path& dir, const std::vector<std::string>& args, bool sample, bool& ok,
          bool quiet = false) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = startIn(dir, args, quiet);
  Run run;
  int status = 0;
  struct rusage usage {};
  if (sample) {
    while (::wait4(child, &status, WNOHANG, &usage) == 0) {
      run.anonKiB = std::max(run.anonKiB, rssAnonOf(child));
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  } else {
    ::wait4(child, &status, 0, &usage);
  }
  const auto stop = std::chrono::steady_clock::now();
  ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.seconds = std::chrono::duration<double>(stop - start).count();
  run.peakKiB = usage.ru_maxrss;
  return run;
}

Run runOrFail(const fs::path& dir, const std::vector<std::string>& args, bool sample = false) {
  bool ok = false;
  Run run = runIn(dir, args, sample, ok);
  if (!ok) fail(args[0] + " failed in " + dir.string());
  return run;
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

struct Row {
  std::string fileSystem;
  std::string shape;
  int unrelated = 0;
  std::size_t pathLength = 0;
  std::string form = "engine";
};

struct Settings {
  int runs = 21;
  std::string ours = SPLINTRA_ENGINE_DRIVER;
  std::string program = SPLINTRA_PROGRAM;
  std::string listFolder = SPLINTRA_LIST_FOLDER;
  // The floor of the command-line job (the least work that writes the same pages), or empty.
  std::string floor = SPLINTRA_FLOOR;
};

void printHeader() {
  std::printf("%-5s %-13s %6s %4s %-7s | %-23s | %-23s | %-19s | %-11s | %-11s\n", "fs", "input",
              "files", "path", "form", "ours ms [q1 q3]", "split ms [q1 q3]", "ratio [q1 q3]",
              "VmHWM MB", "peak anon MB");
  std::printf("%-5s %-13s %6s %4s %-7s | %-23s | %-23s | %-19s | %-11s | %-11s\n", "", "", "", "",
              "", "", "", "", "ours split", "ours split");
}

void printRow(const Row& row, const std::vector<double>& ours, const std::vector<double>& theirs,
              long oursPeak, long theirsPeak, long oursAnon, long theirsAnon) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
  const Spread o = spreadOf(ours), t = spreadOf(theirs), r = spreadOf(ratios);
  const auto mb = [](long kib) { return static_cast<double>(kib) / 1024.0; };
  // A ratio in five characters: three decimals below 10, fewer above.
  const auto ratio = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%5.3f" : value < 100 ? "%5.2f" : "%5.1f", value);
    return std::string(text);
  };
  std::printf(
      "%-5s %-13s %6d %4zu %-7s | %7.2f [%6.2f %6.2f] | %7.2f [%6.2f %6.2f] | %s [%s %s] | "
      "%5.1f %5.1f | %5.1f %5.1f\n",
      row.fileSystem.c_str(), row.shape.c_str(), row.unrelated, row.pathLength, row.form.c_str(),
      o.median * 1e3, o.q1 * 1e3, o.q3 * 1e3, t.median * 1e3, t.q1 * 1e3, t.q3 * 1e3,
      ratio(r.median).c_str(), ratio(r.q1).c_str(), ratio(r.q3).c_str(), mb(oursPeak),
      mb(theirsPeak), mb(oursAnon), mb(theirsAnon));
  std::fflush(stdout);
}

void printUnavailable(const Row& row, const char* why) {
  std::printf("%-5s %-13s %6d %4zu %-7s | n/a (%s)\n", row.fileSystem.c_str(), row.shape.c_str(),
              row.unrelated, row.pathLength, row.form.c_str(), why);
  std::fflush(stdout);
}

// Times ours against split in out on the input reached by inputPath (relative to out), or
// against the program of theirs when given.
void compare(const Row& row, const std::vector<std::string>& oursArgs, const std::string& inputPath,
             const fs::path& out, int runs, std::vector<std::string> theirsArgs = {},
             int warmUpPairs = kWarmUpPairs) {
  if (theirsArgs.empty()) theirsArgs = {"split", "-l", "60", inputPath, "x"};
  // A folder of the scale rows holds only the outputs: it is emptied between runs.
  const bool scale = row.shape == "12500000x80";
  const auto clear = [&] { scale ? removeEverything(out) : removeOutputs(out); };
  const auto runOnce = [&](const std::vector<std::string>& args, bool sample = false) {
    clear();
    return runOrFail(out, args, sample);
  };
  for (int i = 0; i < warmUpPairs; ++i) {
    runOnce(oursArgs);
    runOnce(theirsArgs);
  }
  std::vector<double> ours, theirs;
  long oursPeak = 0, theirsPeak = 0;
  for (int i = 0; i < runs; ++i) {
    // Pairs alternate which program goes first, so neither always finds the other's dirty
    // pages being written back or its files just removed.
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
    oursPeak = std::max(oursPeak, a.peakKiB);
    theirsPeak = std::max(theirsPeak, b.peakKiB);
  }
  const long oursAnon = runOnce(oursArgs, true).anonKiB;
  const long theirsAnon = runOnce(theirsArgs, true).anonKiB;
  clear();
  printRow(row, ours, theirs, oursPeak, theirsPeak, oursAnon, theirsAnon);
}

// A scratch area on one file system: the input files beside an output folder "out".
class Area {
 public:
  Area(std::string fileSystem, const std::string& base) : fileSystem_(std::move(fileSystem)) {
    std::string pattern = base + "/splintra-engine-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a folder under " + base);
    root_ = pattern;
    fs::create_directory(root_ / "out");
  }
  ~Area() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;

  const std::string& fileSystem() const { return fileSystem_; }
  fs::path out() const { return root_ / "out"; }

  // The input of that shape under a name that makes its path from out exactly length
  // characters ("../" and the name); gives that path. An input of the same shape is renamed,
  // not written again.
  std::string input(int lines, std::size_t width, std::size_t length, bool lf = false) {
    const std::size_t fixed = 3 + 1 + 4;  // "../", "I", ".TXT"
    if (length < fixed) fail("path length too short");
    const std::string name = "I" + std::string(length - fixed, 'P') + ".TXT";
    const fs::path path = root_ / name;
    if (inputLines_ == lines && inputWidth_ == width && inputLf_ == lf) {
      if (input_ != path) fs::rename(input_, path);
    } else {
      removeInputs();
      generateInput(path.string(), lines, width, lf ? "\n" : "\r\n");
      inputLines_ = lines;
      inputWidth_ = width;
      inputLf_ = lf;
    }
    input_ = path;
    return "../" + name;
  }
  void removeInputs() {
    if (!input_.empty()) fs::remove(input_);
    input_.clear();
    inputLines_ = 0;
    inputWidth_ = 0;
  }
  // The output folder holding count unrelated files.
  void unrelated(int count) {
    if (count < unrelated_) {
      fs::remove_all(out());
      fs::create_directory(out());
      unrelated_ = 0;
    }
    fillFolder(out(), count);
    unrelated_ = count;
  }

 private:
  std::string fileSystem_;
  fs::path root_;
  int unrelated_ = 0;
  fs::path input_;
  int inputLines_ = 0;
  std::size_t inputWidth_ = 0;
  bool inputLf_ = false;
};

struct Shape {
  int lines;
  std::size_t width;
};

std::string shapeName(const Shape& shape) {
  return std::to_string(shape.lines) + "x" + std::to_string(shape.width);
}

std::vector<std::string> engineArgs(const Settings& settings, const std::string& input) {
  return {settings.ours, input, "ABC", "Benchmark"};
}

// The command-line form, when the built program has it: a trial run that must end with
// status 0 and leave the first page file.
bool commandLineAvailable(const Settings& settings, Area& area) {
  if (::access(settings.program.c_str(), X_OK) != 0) return false;
  const std::string input = area.input(130, 80, kDefaultPathLength);
  area.unrelated(0);
  bool ok = false;
  // A program without the form may wait for a terminal: it gets none, and five seconds.
  runIn(area.out(), {"timeout", "5", settings.program, "-q", "-y", "-p", "ABC", input}, false, ok,
        /*quiet=*/true);
  const bool made = fs::exists(area.out() / "ABC001.ASC");
  removeOutputs(area.out());
  return ok && made;
}

std::vector<std::string> commandLineArgs(const Settings& settings, const std::string& input) {
  return {settings.program, "-q", "-y", "-p", "ABC", input};
}

// The row timed in both forms: the engine driver, then the command-line program.
void compareForms(const Settings& settings, bool commandLine, Row row, const std::string& input,
                  const fs::path& out) {
  compare(row, engineArgs(settings, input), input, out, settings.runs);
  row.form = "cli";
  if (!commandLine) {
    printUnavailable(row, "the built program has no -q -y -p PREFIX FILE form");
    return;
  }
  compare(row, commandLineArgs(settings, input), input, out, settings.runs);
  // The same job against its floor, in the "split" columns, where the floor was built and
  // takes the input's shape.
  if (settings.floor.empty()) return;
  row.form = "floor";
  compare(row, commandLineArgs(settings, input), input, out, settings.runs,
          {settings.floor, "-p", "ABC", input});
}

// ---- the set read back -----------------------------------------------------------------

// The bytes a finished process read (rchar) and its read calls (syscr).
struct ReadFigures {
  long long bytes = -1;
  long long calls = -1;
};

ReadFigures readFiguresOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
  std::ifstream io(path);
  ReadFigures figures;
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") figures.bytes = value;
    if (key == "syscr:") figures.calls = value;
  }
  return figures;
}

// Runs argv in dir as runIn does, sampling RssAnon; once it has ended, and before it is
// reaped, what it read. The command's output goes to /dev/null.
Run runReading(const fs::path& dir, const std::vector<std::string>& args, ReadFigures& read) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = startIn(dir, args, /*quiet=*/false);
  Run run;
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      fail("waitid failed");
    }
    if (info.si_pid == child) break;
    run.anonKiB = std::max(run.anonKiB, rssAnonOf(child));
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  read = readFiguresOf(child);
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(args[0] + " failed in " + dir.string());
  return run;
}

// The page file of page `page` of a set of `lines` lines of 80 characters in `pages` pages,
// as a job lays it out: the tag "Benchmark" centred on column 40, "Page k" at column 70, 59
// lines on page 1 and 60 on the other full pages, the final page's two empty lines first.
std::string pageOfSet(std::uint64_t lines, std::uint64_t pages, std::uint64_t page) {
  std::string header(35, ' ');
  header += "Benchmark";
  header.resize(69, ' ');
  header += "Page " + std::to_string(page);
  std::string bytes = "\r\n" + header + "\r\n\r\n";
  const std::uint64_t first = page == 1 ? 1 : 60 * (page - 1);
  std::uint64_t last = 60 * page - 1;
  if (page == pages) {
    bytes += "\r\n\r\n";
    last = lines;
  }
  std::string line(80, ' ');
  for (std::uint64_t n = first; n <= last; ++n) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      line[i] = static_cast<char>('A' + (n + i) % 26);
    }
    bytes += line;
    bytes += "\r\n";
  }
  return bytes + "\r\n\r\n\r\n";
}

// Writes the set of ABC for that many lines into dir; gives the bytes of its pages.
std::uint64_t writeSet(const fs::path& dir, std::uint64_t lines) {
  const std::uint64_t pages = lines / 60 + 1;
  const std::size_t width = std::max<std::size_t>(3, std::to_string(pages).size());
  std::uint64_t total = 0;
  for (std::uint64_t page = 1; page <= pages; ++page) {
    std::string digits = std::to_string(page);
    digits.insert(0, width - std::min(digits.size(), width), '0');
    const std::string name = "ABC" + digits + ".ASC";
    const std::string bytes = pageOfSet(lines, pages, page);
    const int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      fail("cannot write " + (dir / name).string());
    }
    ::close(fd);
    total += bytes.size();
  }
  return total;
}

// Times ours (a reading of the set in dir) against the cat of its pages, as compare times a
// job against split, and tells what each read.
void compareReading(const Row& row, const std::vector<std::string>& oursArgs, const fs::path& dir,
                    int runs, std::uint64_t setBytes, std::uint64_t pages) {
  const std::vector<std::string> theirsArgs = {
      "sh", "-c", "find . -name 'ABC*.ASC' -print0 | sort -z | xargs -0 cat"};
  for (int i = 0; i < kWarmUpPairs; ++i) {
    runOrFail(dir, oursArgs);
    runOrFail(dir, theirsArgs);
  }
  std::vector<double> ours, theirs;
  long oursPeak = 0, theirsPeak = 0;
  for (int i = 0; i < runs; ++i) {
    Run a, b;
    if (i % 2 == 0) {
      a = runOrFail(dir, oursArgs);
      b = runOrFail(dir, theirsArgs);
    } else {
      b = runOrFail(dir, theirsArgs);
      a = runOrFail(dir, oursArgs);
    }
    ours.push_back(a.seconds);
    theirs.push_back(b.seconds);
    oursPeak = std::max(oursPeak, a.peakKiB);
    theirsPeak = std::max(theirsPeak, b.peakKiB);
  }
  ReadFigures oursRead, theirsRead;
  const long oursAnon = runReading(dir, oursArgs, oursRead).anonKiB;
  // sh's own memory, not cat's: the pipeline's programs are not sampled one by one.
  const long theirsAnon = runReading(dir, theirsArgs, theirsRead).anonKiB;
  printRow(row, ours, theirs, oursPeak, theirsPeak, oursAnon, theirsAnon);
  const double set = static_cast<double>(setBytes);
  std::printf("%-40s reads: %.1f MB of %.1f MB of pages (%.3f x), %lld read calls for %llu pages\n",
              "", static_cast<double>(oursRead.bytes) / 1e6, set / 1e6,
              static_cast<double>(oursRead.bytes) / set, oursRead.calls,
              static_cast<unsigned long long>(pages));
  std::fflush(stdout);
}

bool wanted(const std::string& only, const char* section) {
  if (only.empty()) return true;
  std::stringstream list(only);
  std::string item;
  while (std::getline(list, item, ',')) {
    if (item == section) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::string only;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--ours" && i + 1 < argc) {
      settings.ours = fs::absolute(argv[++i]).string();
    } else if (arg == "--program" && i + 1 < argc) {
      settings.program = fs::absolute(argv[++i]).string();
    } else {
      positional.emplace_back(arg);
    }
  }
  if (!positional.empty()) settings.runs = std::max(1, std::atoi(positional[0].c_str()));
  const std::string where = positional.size() > 1 ? positional[1] : "";
  const int boundCpu =
      where == "nopin" ? -1 : bindToProcessor(where.empty() ? -1 : std::stoi(where));

  std::printf("%d alternating pairs after %d warm-up pairs per row\n", settings.runs, kWarmUpPairs);
  if (boundCpu >= 0) std::printf("bound to processor %d\n", boundCpu);
  std::printf(
      "ms: median wall time [first quartile, third quartile]; ratio: ours / split per pair\n"
      "VmHWM: peak resident set, page cache of mapped files included; peak anon: peak RssAnon,\n"
      "the program's private memory only (sampled every 0.1 ms in one more run)\n"
      "files: unrelated files in the folder; path: characters of the input's path\n\n");
  printHeader();

  std::vector<std::unique_ptr<Area>> areas;
  areas.push_back(std::make_unique<Area>("ext4", "/tmp"));
  areas.push_back(std::make_unique<Area>("tmpfs", "/dev/shm"));

  const bool commandLine = (wanted(only, "shapes") || wanted(only, "folders")) &&
                           commandLineAvailable(settings, *areas.front());
  const Shape shapes[] = {{kLines, 80}, {kLines, 800}, {kLines, 8000}, {kLines, 32000}, {130, 80}};
  if (wanted(only, "shapes")) {
    for (auto& area : areas) {
      area->unrelated(0);
      for (const Shape& shape : shapes) {
        const std::string input = area->input(shape.lines, shape.width, kDefaultPathLength);
        const Row row{area->fileSystem(), shapeName(shape), 0, input.size()};
        compareForms(settings, commandLine, row, input, area->out());
      }
      area->removeInputs();
    }
  }
  if (wanted(only, "folders")) {
    for (auto& area : areas) {
      const Shape shape{kLines, 80};
      const std::string input = area->input(shape.lines, shape.width, kDefaultPathLength);
      for (const int count : {0, 1000, 10000, 50000}) {
        area->unrelated(count);
        const Row row{area->fileSystem(), shapeName(shape), count, input.size()};
        compareForms(settings, commandLine, row, input, area->out());
        if (count > 0) {
          Row floor = row;
          floor.form = "listing";
          compare(floor, {settings.listFolder}, input, area->out(), settings.runs);
        }
      }
      area->unrelated(0);
      area->removeInputs();
    }
  }
  if (wanted(only, "paths")) {
    for (auto& area : areas) {
      area->unrelated(0);
      const Shape shape{kLines, 32000};
      for (const std::size_t length : {10u, 20u, 30u, 40u, 50u, 60u, 70u}) {
        const std::string input = area->input(shape.lines, shape.width, length);
        const Row row{area->fileSystem(), shapeName(shape), 0, input.size()};
        compare(row, engineArgs(settings, input), input, area->out(), settings.runs);
      }
      area->removeInputs();
    }
  }
  if (wanted(only, "scale")) {
    std::printf("\nscale: the command line on 1 GB of text, 208,334 pages\n");
    if (!commandLineAvailable(settings, *areas.front())) {
      std::printf("n/a (the built program has no -q -y -p PREFIX FILE form)\n");
    } else {
      for (auto& area : areas) {
        area->unrelated(0);
        const Shape shape{12'500'000, 80};
        const std::string input =
            area->input(shape.lines, shape.width, kDefaultPathLength, /*lf=*/true);
        const Row row{area->fileSystem(), shapeName(shape), 0, input.size(), "cli"};
        compare(row, commandLineArgs(settings, input), input, area->out(),
                std::min(settings.runs, 7), {}, 1);
        area->removeInputs();
      }
    }
  }
  if (wanted(only, "set")) {
    std::printf(
        "\nset: ours is splintra --check or --join -p ABC of the set in the folder, split the "
        "cat of its pages\n(find | sort -z | xargs -0 cat); peak anon of split is sh's\n");
    const bool available = ::access(settings.program.c_str(), X_OK) == 0;
    for (auto& area : areas) {
      area->unrelated(0);
      for (const std::uint64_t lines : {std::uint64_t{4019}, std::uint64_t{12500000}}) {
        const fs::path dir = area->out() / "set";
        fs::create_directory(dir);
        const std::uint64_t bytes = writeSet(dir, lines);
        const std::uint64_t pages = lines / 60 + 1;
        for (const char* mode : {"check", "join"}) {
          Row row{area->fileSystem(), std::to_string(lines) + "x80", 0, 0, mode};
          if (!available) {
            printUnavailable(row, "no built program");
            continue;
          }
          compareReading(row, {settings.program, std::string("--") + mode, "-q", "-p", "ABC"}, dir,
                         settings.runs, bytes, pages);
        }
        fs::remove_all(dir);
      }
    }
  }
  return 0;
}
