#include "cli/options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace splintra::cli {
namespace {

Parsed parse(std::initializer_list<const char*> words) {
  std::vector<std::string> owned{"splintra"};
  for (const char* w : words) owned.emplace_back(w);
  std::vector<char*> argv;
  for (std::string& w : owned) argv.push_back(w.data());
  argv.push_back(nullptr);
  return parseArguments(static_cast<int>(owned.size()), argv.data());
}

// How the words are taken: clusters of short options, a value in the rest of its word, after
// "=" or in the next word (whatever that holds), abbreviations, "--", "-", and options after
// the operand. Each case gives the prefix, tag, file and flags the job gets, or the error.
TEST(OptionsTest, WordsAreTakenAsGnuProgramsTakeThem) {
  struct Case {
    std::initializer_list<const char*> words;
    const char* prefix;
    const char* tag;
    const char* file;
    bool yes;
    bool quiet;
    const char* error;  // the usage error, or nullptr
  };
  const Case cases[] = {
      {{"-p", "ab", "IN"}, "AB", "", "IN", false, false, nullptr},
      {{"IN", "-pab", "-qy"}, "AB", "", "IN", true, true, nullptr},
      {{"-yqpab", "IN"}, "AB", "", "IN", true, true, nullptr},
      {{"-qt", "-y", "-p", "ab"}, "AB", "-y", "-", false, true, nullptr},
      {{"--prefix=ab", "--tag", "--quiet", "IN"}, "AB", "--quiet", "IN", false, false, nullptr},
      {{"--pre", "ab", "--ta=", "--y", "--q", "IN"}, "AB", "", "IN", true, true, nullptr},
      {{"-p", "ab", "--", "-q"}, "AB", "", "-q", false, false, nullptr},
      {{"-p", "ab", "-", "--yes"}, "AB", "", "-", true, false, nullptr},
      {{"-p", "ab", "-p", "cd", "IN"}, "CD", "", "IN", false, false, nullptr},
      {{"-p", "ab", "IN", "--", "OUT"}, "", "", "", false, false, "extra operand 'OUT'"},
      {{"-pab", "-x"}, "", "", "", false, false, "invalid option -- 'x'"},
      {{"-yx", "-pab"}, "", "", "", false, false, "invalid option -- 'x'"},
      {{"-pab", "-t"}, "", "", "", false, false, "option requires an argument -- 't'"},
      {{"-pab", "--tag"}, "", "", "", false, false, "option '--tag' requires an argument"},
      {{"-pab", "--d"},
       "",
       "",
       "",
       false,
       false,
       "option '--d' is ambiguous; possibilities: '--directory' '--dry-run' '--dos'"},
      {{"-pab", "--"}, "AB", "", "-", false, false, nullptr},
      {{"-pab", "--quiet=1"},
       "",
       "",
       "",
       false,
       false,
       "option '--quiet' doesn't allow an argument"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse(c.words);
    const std::string first = *c.words.begin();
    if (c.error != nullptr) {
      EXPECT_EQ(parsed.request, Request::UsageError) << first;
      EXPECT_EQ(parsed.message, c.error) << first;
      continue;
    }
    ASSERT_EQ(parsed.request, Request::Job) << first << ": " << parsed.message;
    EXPECT_EQ(parsed.options.prefix, c.prefix) << first;
    EXPECT_EQ(parsed.options.tag, c.tag) << first;
    EXPECT_EQ(parsed.options.file, c.file) << first;
    EXPECT_EQ(parsed.options.yes, c.yes) << first;
    EXPECT_EQ(parsed.options.quiet, c.quiet) << first;
  }
}

// With POSIXLY_CORRECT set, the first operand ends the options, as it does for GNU programs.
TEST(OptionsTest, PosixlyCorrectEndsTheOptionsAtTheFirstOperand) {
  ASSERT_EQ(::setenv("POSIXLY_CORRECT", "1", 1), 0);
  const Parsed inOrder = parse({"-p", "ab", "IN", "-q"});
  const Parsed late = parse({"IN", "-p", "ab"});
  ::unsetenv("POSIXLY_CORRECT");
  EXPECT_EQ(inOrder.request, Request::UsageError);
  EXPECT_EQ(inOrder.message, "extra operand '-q'");
  EXPECT_EQ(late.message, "missing option -p PREFIX");
  EXPECT_EQ(parse({"IN", "-p", "ab", "-q"}).options.quiet, true);
}

}  // namespace
}  // namespace splintra::cli
