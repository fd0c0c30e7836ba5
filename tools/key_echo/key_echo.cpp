// key_echo: shows the keys the terminal's decoder makes of what is typed, one line per key,
// "char=N scan=M". The terminal is in the program's raw mode meanwhile and is put back at
// exit. Ends on q typed twice in a row, or after the number of keys given as argument.
//
//   key_echo [count]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminal/key_reader.h"
#include "terminal/session.h"

namespace {

void say(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  namespace terminal = splintra::terminal;
  long limit = 0;
  if (argc > 1) {
    char* end = nullptr;
    limit = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || limit < 0) {
      std::fprintf(stderr, "usage: key_echo [count]\n");
      return 2;
    }
  }
  if (!terminal::start()) return 1;
  // Raw mode sends no CR with a line feed: every line is ended by CR LF.
  say("\x1b[?25hkey_echo ready: q twice ends\r\n");

  terminal::KeyReader reader(STDIN_FILENO, terminal::signalWakeFd(),
                             [] { terminal::serviceSignals(); });
  long count = 0;
  bool lastWasQ = false;
  int status = 0;
  for (;;) {
    const auto key = reader.next();
    if (!key) {
      status = 1;
      break;
    }
    say("char=" + std::to_string(key->charCode) + " scan=" + std::to_string(key->scanCode) +
        "\r\n");
    ++count;
    const bool isQ = key->charCode == 'q';
    if ((isQ && lastWasQ) || (limit > 0 && count >= limit)) break;
    lastWasQ = isQ;
  }
  terminal::stop();
  if (status != 0) std::fprintf(stderr, "key_echo: end of input\n");
  return status;
}
