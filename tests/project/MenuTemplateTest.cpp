// Menu templates expanded and then run by /bin/sh or read back as a message body: every value
// arrives as the words the template places it in, whatever quotes, blanks, substitutions or
// separators it holds, and nothing it holds is ever run.
#include <gtest/gtest.h>

#include <filesystem>

#include "comm/BodyCodec.h"
#include "comm/CommandRunner.h"
#include "project/MenuTemplate.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

// The fixture's helper prints its arguments, and run executes an expanded template in the scratch
// directory with that directory first on PATH, so "args" finds the helper. The printed lines are
// then read back from "out".
class MenuTemplateShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    // Writes each argument it is given on a line of its own.
    test::writeText(dir.file("args"),
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
    // The helper must be executable to be run as a command.
    std::filesystem::permissions(dir.file("args"), std::filesystem::perms::owner_all);
  }

  // A name that runs something wherever the shell reads it as text.
  std::string hostile() const {
    // The marker file appears only if part of the name was run as shell code; each case checks
    // that it never does.
    std::string marker = dir.file("ran");
    return "Design's \"a; touch " + marker + "\" $(touch " + marker + ") `touch " + marker +
           "` ; touch " + marker + " \\ | & > <";
  }

  // The lines the helper printed, or the failure.
  std::vector<std::string> run(std::string_view tmpl, const MenuSelectionValues& values) {
    std::string command, err;
    EXPECT_TRUE(expandMenuTemplate(tmpl, values, TemplateTarget::kShellCommand, &command, &err))
        << err;
    int status = -1;
    // The braces group the whole template, so every command in it writes to out. The newlines let
    // the template end without its own separator.
    std::string full = "cd " + dir.path + " && PATH=" + dir.path + ":$PATH\n{\n" + command +
                       "\n} > " + dir.file("out");
    EXPECT_TRUE(runCommand(full, true, &status, &err)) << err;
    EXPECT_EQ(status, 0) << command;
    std::vector<std::string> lines;
    std::string out = test::readText(dir.file("out")), line;
    // Splits the output at newlines; the helper ends every argument with one, so nothing is left
    // over.
    for (char c : out) {
      if (c != '\n') {
        line.push_back(c);
        continue;
      }
      lines.push_back(line);
      line.clear();
    }
    return lines;
  }

  test::ScratchDir dir;
};

TEST_F(MenuTemplateShell, EachValueIsTheWordsItsPlaceInTheTemplateMakes) {
  const std::string name = hostile();
  MenuSelectionValues values;
  values.values['s'] = {name};
  values.values['t'] = {"16"};
  values.values['g'] = {"/demo/a b.ssy", name, "c"};
  struct Case {
    std::string tmpl;
    std::vector<std::string> args;
  };
  // An unquoted %g gives one word per value, even "/demo/a b.ssy" with its blank, while "%g" in
  // double quotes joins the values with blanks into one word. %% gives a literal %, and "args;
  // args %s" prints only from the second helper.
  const Case cases[] = {
      {"args %s", {name}},
      {"args \"%s\"", {name}},
      {"args '%s'", {name}},
      {"args x%sy \"[%s]\" '<%s>'", {"x" + name + "y", "[" + name + "]", "<" + name + ">"}},
      {"args %s %t%t", {name, "1616"}},
      {"args %g", {"/demo/a b.ssy", name, "c"}},
      {"args \"%g\"", {"/demo/a b.ssy " + name + " c"}},
      {"args 100%% %%s %t", {"100%", "%s", "16"}},
      {"args \\%t", {"\\16"}},
      {"args \"\\%t\"", {"\\16"}},
      {"args 'it''s' %t \"'\" %t", {"its", "16", "'", "16"}},
      {"args \"$(printf '%%s' %t)\"", {"16"}},
      {"args; args %s", {name}},
      {"args", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpl);
    EXPECT_EQ(run(c.tmpl, values), c.args);
    EXPECT_FALSE(std::filesystem::exists(dir.file("ran")));
  }
}

// The template's own text is the user's command and runs as written.
TEST_F(MenuTemplateShell, TheTemplateItselfIsAShellCommand) {
  MenuSelectionValues values;
  values.values['f'] = {"/demo/x.ssy"};
  // The pipe in the template itself runs: sed turns "a" into "b".
  EXPECT_EQ(run("args a | sed s/a/b/; args %f", values),
            (std::vector<std::string>{"b", "/demo/x.ssy"}));
}

// The expanded body is split back into tokens with BodyReader, which must give each value whole.
// An empty value in %g still gives an empty token.
TEST(MenuTemplate, MessageBodyValuesAreTokensInTheBodyQuoting) {
  const std::string name = "Design \"one\" \\ two";
  MenuSelectionValues values;
  values.values['s'] = {name};
  values.values['f'] = {"/demo/plain.ssy"};
  values.values['g'] = {"a", "b c", ""};
  struct Case {
    std::string tmpl;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"%s", {name}},
      {"%s %f 7", {name, "/demo/plain.ssy", "7"}},
      {"\"%s\"", {name}},
      {"\"<%s> and %f\"", {"<" + name + "> and /demo/plain.ssy"}},
      {"\"\\%f\"", {"\\/demo/plain.ssy"}},
      {"%g", {"a", "b c", ""}},
      {"3 %%f %f", {"3", "%f", "/demo/plain.ssy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpl);
    std::string body, err;
    ASSERT_TRUE(expandMenuTemplate(c.tmpl, values, TemplateTarget::kMessageBody, &body, &err))
        << err;
    BodyReader in(body);
    std::vector<std::string> tokens;
    std::string token;
    while (in.next(&token) == BodyReader::Token::kOk) tokens.push_back(token);
    EXPECT_EQ(tokens, c.tokens) << body;
  }
}

// The errors are a bare % or % followed by an unknown code, an upper-case F or a blank, which are
// parse errors, and %s with no value or %g with an empty list, which are not found. The first
// problem from the left is reported, so "%q %s" is a parse error and "%s %q" is not found. On
// failure out keeps its earlier value.
TEST(MenuTemplate, UnknownCodesAndObjectsNotSelectedAreRefused) {
  MenuSelectionValues values;
  values.values['f'] = {"/demo/x.ssy"};
  values.values['g'] = {};
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ls %", "Parse error"},   {"ls %x", "Parse error"},      {"ls %F", "Parse error"},
      {"ls % f", "Parse error"}, {"ls %s", "Object not found"}, {"ls %g", "Object not found"},
      {"%q %s", "Parse error"},  {"%s %q", "Object not found"},
  };
  for (TemplateTarget target : {TemplateTarget::kShellCommand, TemplateTarget::kMessageBody}) {
    for (auto [tmpl, error] : cases) {
      std::string out = "unchanged", err;
      EXPECT_FALSE(expandMenuTemplate(tmpl, values, target, &out, &err)) << tmpl;
      EXPECT_EQ(err, error) << tmpl;
      EXPECT_EQ(out, "unchanged");
    }
  }
  std::string out, err;
  // A ten-byte value with a NUL inside is refused for a shell command.
  values.values['s'] = {std::string("nul\0inside", 10)};
  EXPECT_FALSE(expandMenuTemplate("ls %s", values, TemplateTarget::kShellCommand, &out, &err));
}

}  // namespace
}  // namespace krv
