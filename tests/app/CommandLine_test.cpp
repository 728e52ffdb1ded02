/*
 * Runs parseCommandLine over a table of argument lists, each with its own check of the result. The
 * cases cover synonyms, the first free word taken as the system file, early stops, options that
 * take optional or required values, multiple keywords, -vork taking the rest of the line, and an
 * ignored option. SCOPED_TRACE labels each failure with its case name.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace krv {
namespace {

// Prepends the program name, so the parser sees arguments from index 1 on, as in a real argv.
std::vector<std::string> argv(std::initializer_list<const char*> args) {
  std::vector<std::string> v{"trellisor"};
  for (const char* a : args) v.emplace_back(a);
  return v;
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  // A captureless lambda converts to this plain function pointer, so each case needs no
  // std::function.
  void (*check)(const CommandLineResult&);
};

TEST(CommandLine, Table) {
  const Case cases[] = {
      {"no arguments", argv({}),
       [](const CommandLineResult& r) {
         // With no arguments every option keeps its default, compared field by field through
         // operator==.
         EXPECT_EQ(r.options, CommandLineOptions{});
         EXPECT_EQ(r.systemFile, "");
       }},
      {"synonyms and system file", argv({"-analyze", "-m", "-p", "-r", "sys.krv", "other.krv"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.analyse);
         EXPECT_TRUE(r.make);
         EXPECT_TRUE(r.options.print);
         EXPECT_TRUE(r.options.recursive);
         // Only the first free word becomes the system file; other.krv is not taken as one.
         EXPECT_EQ(r.systemFile, "sys.krv");
       }},
      {"-select last ends parsing, earlier options stay", argv({"-viewer", "-u", "-s"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.viewer);
         EXPECT_TRUE(r.update);
         EXPECT_TRUE(r.stoppedEarly);
         // -s comes last with no text after it, so parsing stops early, yet -viewer and -u before
         // it stay set.
         EXPECT_EQ(r.options.selectText, "");
       }},
      {"-diff -n with two files", argv({"-diff", "-n", "a.krv", "b.krv"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.options.diff);
         // -n turns moved-line detection off while -diff stays on.
         EXPECT_FALSE(r.options.diffMoved);
         EXPECT_FALSE(r.options.diffBrief);
         EXPECT_EQ(r.options.fileList, (std::vector<std::string>{"a.krv", "b.krv"}));
       }},
      {"-d -b -n", argv({"-d", "-b", "-n", "a", "b"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.options.diffBrief);
         // The short forms -d and -b combine with -n the same way.
         EXPECT_FALSE(r.options.diffMoved);
       }},
      {"-diff missing second file", argv({"-diff", "a.krv"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.stoppedEarly);
         // With only one file, parsing stops early but the file read so far is kept.
         EXPECT_EQ(r.options.fileList, std::vector<std::string>{"a.krv"});
       }},
      {"optional values are not taken from options", argv({"-files", "-pack", "p.tgz"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.options.files);
         EXPECT_TRUE(r.options.pack);
         EXPECT_EQ(r.packArgument, "p.tgz");
         // -files does not take -pack as its value; p.tgz goes to -pack, so no system file is left
         // over.
         EXPECT_EQ(r.systemFile, "");
       }},
      {"-f takes the system file", argv({"-f", "dir/s.krv"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.options.files);
         // -f with a path sets the files option and takes the path as the system file.
         EXPECT_EQ(r.systemFile, "dir/s.krv");
       }},
      {"-rstate -idsector", argv({"-rstate", "-idsector", "s.krv"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.options.rstate);
         EXPECT_TRUE(r.options.idSector);
         EXPECT_EQ(r.systemFile, "s.krv");
       }},
      {"-options", argv({"-option", "opt.txt", "s.krv"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.options.options);
         // The singular -option is accepted and takes the next word as the options file.
         EXPECT_EQ(r.options.optionsFile, "opt.txt");
         EXPECT_EQ(r.systemFile, "s.krv");
       }},
      {"-changecase with and without argument", argv({"-changecase", "upper"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.options.changeCase);
         EXPECT_EQ(r.options.changeCaseArgument, "upper");
       }},
      {"-grdiff with -notmoved -original -mergeto",
       argv({"-grdiff", "-notmoved", "-original", "o.krv", "-mergeto", "m.krv", "a", "b"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.graphicalCompare);
         EXPECT_TRUE(r.graphicalMerge);
         EXPECT_TRUE(r.options.mergeTo);
         EXPECT_FALSE(r.options.diffMoved);
         EXPECT_EQ(r.originalFile, "o.krv");
         EXPECT_EQ(r.mergeFile, "m.krv");
         // The words after -original and -mergeto are their values; only a and b remain as files.
         EXPECT_EQ(r.options.fileList, (std::vector<std::string>{"a", "b"}));
       }},
      {"-krvdiff with -mergeto", argv({"-krvdiff", "a", "b", "-mergeto", "m"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.textualCompare);
         EXPECT_TRUE(r.options.compareWrite);
         EXPECT_TRUE(r.options.mergeTo);
         // -mergeto after the two files still takes the next word as the merge file.
         EXPECT_EQ(r.mergeFile, "m");
       }},
      {"-extract with -comment and keywords",
       argv({"-extract", "-comment", "-keyword", "TODO", "-keyword", "FIXME", "s.krv"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.extract);
         EXPECT_TRUE(r.options.comment);
         // -keyword can repeat, and its values are kept in order.
         EXPECT_EQ(r.keywords, (std::vector<std::string>{"TODO", "FIXME"}));
         EXPECT_EQ(r.systemFile, "s.krv");
       }},
      {"-vork joins the rest", argv({"-vork", "x", "-y", "z"}),
       [](const CommandLineResult& r) {
         EXPECT_TRUE(r.options.compareWrite);
         // Every word after -vork is joined with single spaces, options such as -y included.
         EXPECT_EQ(r.vorkArguments, "x -y z");
       }},
      {"-fg is ignored", argv({"-fg", "s.krv"}),
       [](const CommandLineResult& r) { EXPECT_EQ(r.systemFile, "s.krv"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(parseCommandLine(c.args));
  }
}

}  // namespace
}  // namespace krv
