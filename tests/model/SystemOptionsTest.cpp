/*
 * Sends SystemOptions records through writeSystemFile and readSystemFile. Each record is reset and
 * then attached to a KRVSystem, and reading a file fills the records of the system it reads into.
 * The first test changes values, reads them into a fresh system and compares, then corrupts one
 * boolean and expects a log line instead of a failed read. The second test reads into a second
 * system and checks that the first system's records and analyzer commands stay untouched.
 */
#include "model/SystemOptions.h"

#include <gtest/gtest.h>

#include "app/Preferences.h"
#include "model/NodeFactory.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"

namespace krv {
namespace {

// The option records travel through the system file: changed values come back, and a bad value
// in a section is reported through the reader's log.
TEST(SystemOptions, RecordsRoundTripThroughTheSystemFile) {
  Preferences::load();
  KRVSystem out;
  SystemOptions written;
  // reset comes before attach in every test here, so each record starts from its defaults before
  // the system can fill it.
  written.reset();
  written.attach(out);
  auto root = NodeFactory::forTypeCode(1);
  root->setName("Demo");
  out.addRoot(std::move(root));
  written.view.ShowPages = true;
  written.view.Scale = 150;
  written.analyze.ErrorLimit = 77;
  written.make.GeneratePrefixedNames = true;
  written.stateMatrix.Filter = "sig*";
  written.print.TableOfContents = true;
  written.directories.SourceDirectory = "src dir";
  written.directories.TargetDirectory = "$TARGET/gen";
  std::string text = writeSystemFile(out);

  KRVSystem in;
  SystemOptions read;
  read.reset();
  // Set after reset but before attach, so the read must overwrite a value already present in the
  // record.
  read.directories.SourceDirectory = "stale";  // replaced by what the file says
  read.attach(in);
  KWStringOutputStream log;
  std::string messages;
  ASSERT_EQ(readSystemFile(text, in, true, log, &messages), SystemReadStatus::kRead) << log.str();
  EXPECT_EQ(read.view, written.view);
  EXPECT_EQ(read.analyze.ErrorLimit, 77);
  EXPECT_TRUE(read.make.GeneratePrefixedNames);
  EXPECT_EQ(read.stateMatrix.Filter, "sig*");
  EXPECT_EQ(read.print, written.print);
  EXPECT_EQ(read.directories.SourceDirectory, "src dir");
  EXPECT_EQ(read.directories.TargetDirectory, "$TARGET/gen");
  // The directory section also reaches the system's own directory settings, not only the record.
  EXPECT_EQ(in.directorySettings().sourceDirectory, "src dir");
  // Writing the system that was just read must reproduce the same text.
  EXPECT_EQ(writeSystemFile(in), text);

  std::string bad = text;
  size_t at = bad.find("ShowPages=True");
  ASSERT_NE(at, std::string::npos) << text;
  // 14 is the length of "ShowPages=True", so only that line's value changes.
  bad.replace(at, 14, "ShowPages=Often");
  KRVSystem again;
  SystemOptions reread;
  reread.reset();
  reread.attach(again);
  // Cleared so the search below sees only this read's log; messages is reused and overwritten by
  // the call.
  log.clear();
  ASSERT_EQ(readSystemFile(bad, again, true, log, &messages), SystemReadStatus::kRead);
  // The unrecognized value becomes false and is logged, yet the read still reports kRead.
  EXPECT_FALSE(reread.view.ShowPages);
  EXPECT_NE(log.str().find("ShowPages - Unrecognized boolean value Often set to false"),
            std::string::npos)
      << log.str();
}

// A second system read beside the first (to compare, merge or answer another tool) leaves the
// first one's records alone, and each sends the Analyzer its own target directory.
TEST(SystemOptions, EachSystemKeepsItsOwnDirectoriesAndOlderImportKeys) {
  KRVSystem first, second;
  SystemOptions a, b;
  a.reset();
  b.reset();
  a.attach(first);
  b.attach(second);
  // Set directly on a's record after attach; reading the second system must not touch it.
  a.analyze.SDLKeywordFile = true;
  a.directories.TargetDirectory = "/first/target";
  KWStringOutputStream log;
  std::string messages;
  ASSERT_EQ(readSystemFile("KRV-SYSTEM-6.3\n[SOURCE-TARGET-DIRECTORY]\n"
                           "TargetDirectory=/second/target\n"
                           "[ANALYSEROPTIONS]\nSDLKeywordFile=True\nH2SDLOptions=-Iinc\n",
                           second, true, log, &messages),
            SystemReadStatus::kRead)
      << log.str();
  EXPECT_EQ(a.directories.TargetDirectory, "/first/target");
  EXPECT_EQ(b.directories.TargetDirectory, "/second/target");
  EXPECT_EQ(a.analyze.OldH2SDLOptions, "");
  // The H2SDLOptions key in the file ends up in OldH2SDLOptions, and only in the record of the
  // system that read it.
  EXPECT_EQ(b.analyze.OldH2SDLOptions, "-Iinc");
  // analyzerCommands builds the keyword-file path from each record's own TargetDirectory, here
  // "/first/target/casesensitive.key".
  EXPECT_NE(a.analyzerCommands().find("SDL-Keyword-File /first/target/casesensitive.key\n"),
            std::string::npos)
      << a.analyzerCommands();
  EXPECT_NE(b.analyzerCommands().find("SDL-Keyword-File /second/target/casesensitive.key\n"),
            std::string::npos)
      << b.analyzerCommands();
}

}  // namespace
}  // namespace krv
