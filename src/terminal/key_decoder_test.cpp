/*
 * Feeds the key decoder byte strings at chosen times and compares the keys that come out, in order
 * and in number. The table tests run their rows through decode(), which plays the reads one after
 * another on a fresh decoder and gathers the keys. Other tests drive a decoder directly to look at
 * its deadline, at finish() and at its memory bound. Times are plain numbers passed in, so nothing
 * here sleeps or depends on a real clock. The last test encodes random keys, cuts the stream at
 * random places and expects the same keys back.
 */
#include "terminal/key_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace splintra::terminal {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Key
// and outside the unnamed one. Widening to int prints the codes as numbers rather than as raw
// characters.
void PrintTo(const Key& k, std::ostream* os) {
  *os << "{" << int{k.charCode} << "," << int{k.scanCode} << "}";
}

namespace {

using ::testing::ElementsAreArray;

// Bytes arriving at a time; empty bytes mean time passing with nothing read.
struct Read {
  std::string bytes;
  // Rows that give no time have all their bytes arrive at 0, so no timeout can play a part in
  // them.
  std::int64_t atMs = 0;
};

// Drains the decoder after each read, but returns one flat list: a row shows which keys came and
// in what order, not which read released them. finish() is not called, so a sequence still pending
// after the last read is missing from the result. Rows about a cut-off sequence therefore end with
// a later read that moves the time on.
std::vector<Key> decode(const std::vector<Read>& reads) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (const auto& r : reads) {
    // Empty bytes go to poll(), which passes on the time alone; this is how a row lets a timeout
    // run out.
    if (r.bytes.empty())
      decoder.poll(r.atMs);
    else
      decoder.feed(r.bytes, r.atMs);
    while (auto k = decoder.take()) keys.push_back(*k);
  }
  return keys;
}

// A key without a character of its own has character code 0 and is told apart by its scan code.
// X(0) stands for a character that code page 437 lacks.
constexpr Key X(std::uint8_t scan) {
  return Key{0, scan};
}
constexpr Key kEsc{27, 1};
constexpr Key kLetterX{'x', 45};
// A std::string, so that + joins it to literals. It also keeps the ESC apart from a following
// letter: written in one literal, "\x1b" and "a" would be read as a single longer hex escape.
const std::string E = "\x1b";

struct Case {
  const char* name;
  std::vector<Read> reads;
  std::vector<Key> keys;
};

// The rows with times rest on a timeout of 25 ms after the last byte. In "ESC then a sequence
// after the timeout" nothing polls between 0 and 40, so feed() itself has to settle the old ESC
// before it looks at the new bytes; [ and A then come out as typed characters. With the rest
// arriving at 20 instead, the same bytes make one Up key.
TEST(KeyDecoder, SequenceTable) {
  const Case cases[] = {
      // Cursor keys.
      {"CSI arrows", {{E + "[A" + E + "[B" + E + "[C" + E + "[D"}}, {X(72), X(80), X(77), X(75)}},
      {"SS3 arrows", {{E + "OA" + E + "OB" + E + "OC" + E + "OD"}}, {X(72), X(80), X(77), X(75)}},
      {"Home", {{E + "[H" + E + "OH" + E + "[1~" + E + "[7~"}}, {X(71), X(71), X(71), X(71)}},
      {"End", {{E + "[F" + E + "OF" + E + "[4~" + E + "[8~"}}, {X(79), X(79), X(79), X(79)}},
      {"Insert Delete PgUp PgDn",
       {{E + "[2~" + E + "[3~" + E + "[5~" + E + "[6~"}},
       {X(82), X(83), X(73), X(81)}},
      {"Ctrl+Left/Right/End xterm",
       {{E + "[1;5D" + E + "[1;5C" + E + "[1;5F"}},
       {X(115), X(116), X(117)}},
      {"Ctrl+Left/Right/End rxvt", {{E + "Od" + E + "Oc" + E + "[8^"}}, {X(115), X(116), X(117)}},
      // Function keys.
      {"F1-F4 SS3", {{E + "OP" + E + "OQ" + E + "OR" + E + "OS"}}, {X(59), X(60), X(61), X(62)}},
      {"F1-F4 CSI n~",
       {{E + "[11~" + E + "[12~" + E + "[13~" + E + "[14~"}},
       {X(59), X(60), X(61), X(62)}},
      {"F1-F5 Linux console",
       {{E + "[[A" + E + "[[B" + E + "[[C" + E + "[[D" + E + "[[E"}},
       {X(59), X(60), X(61), X(62), X(63)}},
      {"F5-F10",
       {{E + "[15~" + E + "[17~" + E + "[18~" + E + "[19~" + E + "[20~" + E + "[21~"}},
       {X(63), X(64), X(65), X(66), X(67), X(68)}},
      {"F11 and F12 swallowed", {{E + "[23~" + E + "[24~x"}}, {kLetterX}},
      {"unknown sequences swallowed whole",
       {{E + "[1;2A" + E + "[3;5~" + E + "[?1;2c" + E + "[200~" + E + "Ox" + E + "O2P" + E + "[[Z" +
         E + "[16~" + E + "[2$" + E + "[I" + "x"}},
       {kLetterX}},
      {"a sequence that runs too long is dropped to its final byte",
       {{E + "[" + std::string(5000, '1') + "Ax"}},
       {kLetterX}},
      {"a control byte breaks a sequence off",
       {{E + "[1\r" + E + "O\x7f"}},
       {Key{13, 28}, Key{8, 14}}},
      // ESC alone and with what follows.
      {"lone ESC after the timeout", {{E, 0}, {"", 24}, {"", 25}}, {kEsc}},
      {"ESC then a sequence within the timeout", {{E, 0}, {"", 10}, {"[A", 20}}, {X(72)}},
      {"ESC then a sequence after the timeout",
       {{E, 0}, {"[A", 40}},
       {kEsc, Key{'[', 26}, Key{'A', 30}}},
      {"ESC ESC: Escape, then a new ESC", {{E + E, 0}, {"", 30}}, {kEsc, kEsc}},
      {"ESC then a sequence in one read", {{E + E + "[D"}}, {kEsc, X(75)}},
      {"ESC [ cut short", {{E + "[", 0}, {"", 30}}, {kEsc, Key{'[', 26}}},
      {"ESC [ 1 ; cut short is dropped", {{E + "[1;", 0}, {"x", 30}}, {kLetterX}},
      {"ESC O cut short is Alt+O", {{E + "O", 0}, {"", 30}}, {X(24)}},
      {"ESC with a non-alphanumeric", {{E + "-"}}, {kEsc, Key{'-', 12}}},
      {"Alt with letters and digits",
       {{E + "q" + E + "Q" + E + "a" + E + "m" + E + "1" + E + "9" + E + "0"}},
       {X(16), X(16), X(30), X(50), X(120), X(128), X(129)}},
      // Single bytes.
      {"backspace, ctrl+backspace, enter, tab",
       {{"\x7f\x08\r\t"}},
       {Key{8, 14}, Key{127, 14}, Key{13, 28}, Key{9, 15}}},
      {"control codes",
       {{"\x13\x11\x16\x03\x1a\x01\x07\n"}},
       {Key{19, 31}, Key{17, 16}, Key{22, 47}, Key{3, 46}, Key{26, 44}, Key{1, 30}, Key{7, 34},
        Key{10, 36}}},
      {"NUL and the codes 28-31",
       {{std::string("\0\x1c\x1d\x1e\x1f", 5)}},
       {X(3), Key{28, 43}, Key{29, 27}, Key{30, 7}, Key{31, 12}}},
      {"printable ASCII",
       {{"aA1 ~\\:"}},
       {Key{'a', 30}, Key{'A', 30}, Key{'1', 2}, Key{' ', 57}, Key{'~', 41}, Key{'\\', 43},
        Key{':', 39}}},
      // UTF-8.
      {"e-acute, u-umlaut, light shade, no-break space",
       {{"\xc3\xa9\xc3\xbc\xe2\x96\x91\xc2\xa0"}},
       {Key{130, 0}, Key{129, 0}, Key{176, 0}, Key{255, 0}}},
      {"characters code page 437 lacks", {{"\xe2\x82\xac\xf0\x9f\x98\x80"}}, {X(0), X(0)}},
      {"a control-code symbol is no control key", {{"\xe2\x98\xba\xe2\x8c\x82"}}, {X(0), X(0)}},
      {"UTF-8 split over reads",
       {{"\xc3", 0}, {"\xa9", 500}, {"\xe2\x96", 600}, {"\x91", 900}},
       {Key{130, 0}, Key{176, 0}}},
      {"invalid and overlong UTF-8 dropped",
       {{"\x80\xbf\xc0\xaf\xc1\x81\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80\xf8\xff\xc3(x"}},
       {Key{'(', 10}, kLetterX}},
      // Reads that split a sequence.
      {"sequence split over reads",
       {{E + "[", 0}, {"1;5", 10}, {"D", 20}, {E, 30}, {"OP", 40}},
       {X(115), X(59)}},
  };
  // The matcher wants the same keys in the same order and no extra ones, so a row that expects one
  // x also proves that the sequences before it gave nothing. The name tells which row failed.
  for (const auto& c : cases) {
    EXPECT_THAT(decode(c.reads), ElementsAreArray(c.keys)) << c.name;
  }
}

// What a terminal says of itself, and the mouse, never types into a field.
TEST(KeyDecoder, TerminalStringsAndMouseReportsDeliverNothing) {
  const std::string ST = E + "\\";
  // Exactly as many bytes as the bound allows, so the y after them is what goes past it. From
  // there on bytes are keys again: y is typed, and the BEL that would have ended the string comes
  // out as Ctrl+G, {7, 34}.
  const std::string longString(KeyDecoder::kMaxStringLength, '0');
  // The rows put a y, or another real key, after the report. It shows that the decoder found the
  // right end: stopping early would type part of the report, stopping late would swallow the y.
  const Case cases[] = {
      {"OSC ended by BEL", {{E + "]0;x\a" + "y"}}, {Key{'y', 21}}},
      {"OSC ended by ESC backslash", {{E + "]2;a title" + ST + "y"}}, {Key{'y', 21}}},
      {"DCS, APC, PM and SOS",
       {{E + "P1$r0m" + ST + E + "_app\a" + E + "^pm" + ST + E + "Xsos\a" + "y"}},
       {Key{'y', 21}}},
      {"a string holds control bytes, DEL and any other byte",
       {{E + "]\r\t\x7f\x01\xc3\xa9\xff[A" + ST + "y"}},
       {Key{'y', 21}}},
      {"a string split over reads",
       {{E + "]0;", 0}, {"ti", 10}, {"tle" + E, 20}, {"\\y", 30}},
       {Key{'y', 21}}},
      {"a string broken off by a new sequence", {{E + "]0;x" + E + "[A"}}, {X(72)}},
      {"a string cut short by time is dropped",
       {{E + "]0;x", 0}, {"", 30}, {"y", 40}},
       {Key{'y', 21}}},
      {"a string past its bound is given up",
       {{E + "]" + longString + "y\a"}},
       {Key{'y', 21}, Key{7, 34}}},
      {"ESC and an introducer alone are the keys typed",
       {{E + "]", 0}, {"", 30}, {E + "P", 40}, {"", 70}, {E + "X", 80}, {"", 110}},
       {kEsc, Key{']', 27}, X(25), X(45)}},
      {"X10 mouse report", {{E + "[M" + " !!" + E + "[M" + "#\xff\x80" + "y"}}, {Key{'y', 21}}},
      {"X10 mouse report split over reads", {{E + "[M", 0}, {" ", 5}, {"!!y", 10}}, {Key{'y', 21}}},
      {"X10 mouse report cut short by time", {{E + "[M ", 0}, {"", 30}, {"y", 40}}, {Key{'y', 21}}},
      {"SGR mouse reports, pressed and released",
       {{E + "[<0;12;5M" + E + "[<0;12;5m" + E + "[<64;200;100M" + "y"}},
       {Key{'y', 21}}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(decode(c.reads), ElementsAreArray(c.keys)) << c.name;
  }
}

// Each byte that leaves the sequence incomplete restarts the 25 ms: ESC at 100 gives 125, [ at 110
// gives 135. The A completes the sequence, and the deadline goes away even before the key is
// taken.
TEST(KeyDecoder, DeadlineFollowsTheLastByteOfAPendingSequence) {
  KeyDecoder d;
  EXPECT_FALSE(d.deadline());
  d.feed("\x1b", 100);
  EXPECT_EQ(d.deadline(), 125);
  d.feed("[", 110);
  EXPECT_EQ(d.deadline(), 135);
  d.feed("A", 111);
  EXPECT_FALSE(d.deadline());
  d.feed("\xc3", 200);  // a partial character waits for its next byte, not for time
  EXPECT_FALSE(d.deadline());
}

// No time passes here, so the Escape can come only from finish(), and it has to follow the a that
// was typed before it.
TEST(KeyDecoder, FinishSettlesWhatIsPending) {
  KeyDecoder d;
  d.feed("a\x1b", 0);
  d.finish();
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(d.take(), (Key{'a', 30}));
  EXPECT_EQ(d.take(), kEsc);
  EXPECT_FALSE(d.take());
}

// The seed is fixed and the output of mt19937 is laid down by the standard, so a failure repeats
// with the same bytes.
TEST(KeyDecoder, MemoryStaysBoundedWhateverArrives) {
  KeyDecoder d;
  std::mt19937 rng(7);
  std::string chunk(4096, '\0');
  for (int round = 0; round < 200; ++round) {
    // About half of the bytes are the digit 1, which keeps an open sequence growing instead of
    // ending it; the others are drawn from all 256 values.
    for (auto& c : chunk) c = static_cast<char>(rng() % 2 ? '1' : rng() % 256);
    // Rounds 0, 3, 6 and so on open a sequence in front of the chunk. The time moves by 1 ms a
    // round, too little for the timeout to clear a pending sequence before the next chunk arrives.
    d.feed(round % 3 ? chunk : "\x1b[" + chunk, round);
    EXPECT_LE(d.pendingBytes(), KeyDecoder::kMaxSequenceLength + 4);
    while (d.take()) {
    }
  }
}

// Thousands of keys, encoded and cut into reads at random places, come out exactly once
// and in order.
TEST(KeyDecoder, BurstsKeepEveryKeyInOrder) {
  // An empty key marks bytes that must deliver nothing.
  struct Encoded {
    std::string bytes;
    Key key;
  };
  // Each entry has to be complete in itself, because any other may follow it. A bare ESC could not
  // stand here: with "[A" or a letter after it, it would turn into another key.
  const Encoded vocabulary[] = {
      {"a", {'a', 30}},           {"Z", {'Z', 44}},
      {" ", {' ', 57}},           {"\r", {13, 28}},
      {"\x7f", {8, 14}},          {"\x11", {17, 16}},
      {E + "[A", X(72)},          {E + "OB", X(80)},
      {E + "[1;5D", X(115)},      {E + "[3~", X(83)},
      {E + "OP", X(59)},          {E + "[21~", X(68)},
      {E + "x", X(45)},           {"\xc3\xa9", {130, 0}},
      {"\xe2\x96\x91", {176, 0}}, {E + "[24~", {}},  // F12: delivers nothing
      {E + "]0;title\a", {}},     {E + "P+q544e" + E + "\\", {}},
      {E + "[M !!", {}},          {E + "[<0;1;1m", {}},
  };
  std::mt19937 rng(42);
  for (int trial = 0; trial < 5; ++trial) {
    std::string stream;
    std::vector<Key> expected;
    for (int i = 0; i < 5000; ++i) {
      const auto& v = vocabulary[rng() % std::size(vocabulary)];
      stream += v.bytes;
      if (v.key != Key{}) expected.push_back(v.key);
    }
    std::vector<Read> reads;
    for (std::size_t at = 0; at < stream.size();) {
      // Reads of 1 to 300 bytes, cut to what is left at the end, so many cuts fall inside a
      // sequence or a UTF-8 character. As all reads carry the same time within a trial, an ESC at
      // the end of one still joins its rest in the next.
      const std::size_t n = std::min<std::size_t>(1 + rng() % 300, stream.size() - at);
      reads.push_back({stream.substr(at, n), 1000 + trial});  // all within one moment
      at += n;
    }
    const auto keys = decode(reads);
    // A lost or doubled key shows up as a wrong count and ends the test before the contents are
    // compared.
    ASSERT_EQ(keys.size(), expected.size());
    EXPECT_TRUE(keys == expected);
  }
}

}  // namespace
}  // namespace splintra::terminal
