// Reading a system file a slice at a time, as the window does, against reading it at once: the
// same forest, options, log and status, however the slices fall.
#include <gtest/gtest.h>

#include "../../bench/SystemFileGenerator.h"
#include "model/ModelTestUtil.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"
#include "model/SystemOptions.h"

namespace krv {
namespace {

struct Outcome {
  SystemReadStatus status = SystemReadStatus::kRead;
  std::string messages;
  std::string log;
  std::string forest;
  std::string written;
  size_t documents = 0;
};

// A system with its option records, as the current system has them.
struct OptionedSystem {
  OptionedSystem() {
    options.reset();
    options.attach(system);
    system.setSystemFileName("/base/sys.krv");
  }
  KRVSystem system;
  SystemOptions options;
};

Outcome finish(OptionedSystem& s, SystemReadStatus status, std::string messages,
               const KWStringOutputStream& log) {
  return {status,
          std::move(messages),
          log.str(),
          test::dumpForest(s.system),
          status == SystemReadStatus::kNoHeader ? "" : writeSystemFile(s.system),
          0};
}

Outcome readAtOnce(const std::string& text) {
  OptionedSystem s;
  KWStringOutputStream log;
  std::string messages;
  SystemReadStatus status = readSystemFile(text, s.system, true, log, &messages);
  return finish(s, status, messages, log);
}

Outcome readInSlices(const std::string& text, size_t lines) {
  OptionedSystem s;
  KWStringOutputStream log;
  SystemFileReading reading(text, s.system, log);
  if (reading.start()) {
    size_t slices = 0;
    while (!reading.readSome(lines)) ++slices;
    // Each slice reads its lines: a file of many lines takes many slices.
    EXPECT_GE(slices, std::min<size_t>(100, countDocumentLines(text) / lines / 2));
  }
  Outcome out = finish(s, reading.status(), reading.messages(), log);
  out.documents = reading.documentsRead();
  return out;
}

TEST(SystemFileReading, SlicesReadWhatOneReadReads) {
  const std::string v63 = "KRV-SYSTEM-6.3\n";
  const std::string sections =
      "[SOURCE-TARGET-DIRECTORY]\nSourceDirectory=src\n[VIEWOPTIONS]\nShowPages=True\n"
      "[ANALYSEROPTIONS]\n[MAKEOPTIONS]\nCompiler=\"krv cc\"\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a generated system of every kind of line", krv::bench::generateSystemFile(3000, 7)},
      {"options after the tree, a directory section that moves the base",
       v63 + "[DIAGRAMS]\n0 1 S s.ssy 0 0 S ''\n1 2 B b/b.sbk 2 0 B ''\n" + sections},
      {"unknown, repeated and kept sections, a malformed option line",
       v63 + sections +
           "[WHATEVER]\nx y\n[MAKEOPTIONS]\nno equals sign\n[LOCALSETTINGS]\nA=1\n"
           "[DIAGRAMS]\n0 1 A - 0 0 A ''\n"},
      {"drives, one of them bad", v63 + sections +
                                      "[DRIVES]\nC: /mnt/c\nP: /p extra\n"
                                      "[DIAGRAMS]\n0 1 A - 0 0 A ''\n"},
      {"a tree that does not start at root level",
       v63 + sections + "[DIAGRAMS]\n0 1 A - 0 0 A ''\n[DIAGRAMS]\n1 1 B - 0 0 B ''\n"},
      {"tree levels skipped, stray lines outside sections",
       "stray\n" + v63 + "stray too\n" + sections +
           "[DIAGRAMS]\n0 1 A - 0 0 A ''\n2 5 C - 0 0 C ''\n1 2 D - 0 0 D ''\n"},
      {"version 3.0 chapters", "KRV-SYSTEM-3.0\n" + sections +
                                   "[DIAGRAMS]\n0 1 S s.sdl 0 S ''\n1 2 B b.sdl 0 B ''\n"
                                   "[DOCUMENTS]\n1 16 M m.msc 0\n"},
      {"an older version", "KRV-SYSTEM-4.2\n" + sections + "[DIAGRAMS]\n0 1 S - 0 0 S ''\n"},
      {"no header", "[DIAGRAMS]\n0 1 S - 0 0 S ''\n"},
      {"nothing after the header", v63},
  };
  for (const Case& c : cases) {
    const Outcome once = readAtOnce(c.text);
    for (size_t lines : {size_t{1}, size_t{2}, size_t{7}, size_t{1000000}}) {
      const Outcome sliced = readInSlices(c.text, lines);
      const std::string where = std::string(c.what) + ", slices of " + std::to_string(lines);
      EXPECT_EQ(sliced.status, once.status) << where;
      EXPECT_EQ(sliced.messages, once.messages) << where;
      EXPECT_EQ(sliced.log, once.log) << where;
      EXPECT_EQ(sliced.forest, once.forest) << where;
      EXPECT_EQ(sliced.written, once.written) << where;
    }
  }
}

// The progress counts the document lines read against those counted before; they meet at the end.
TEST(SystemFileReading, ProgressEndsAtTheCountOfDocuments) {
  const std::string text = krv::bench::generateSystemFile(5000, 3);
  const size_t total = countDocumentLines(text);
  EXPECT_EQ(total, 5000u);
  OptionedSystem s;
  KWStringOutputStream log;
  SystemFileReading reading(text, s.system, log);
  ASSERT_TRUE(reading.start());
  std::vector<size_t> seen;
  while (!reading.readSome(1000)) seen.push_back(reading.documentsRead());
  ASSERT_GE(seen.size(), 4u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_LT(seen.front(), total);
  EXPECT_EQ(reading.documentsRead(), total);
}

// The view options are read ahead of the tree they shape, from their section wherever it is.
TEST(SystemFileReading, SectionReadAheadFindsItsOwnHeaderOnly) {
  struct Case {
    const char* what;
    std::string text;
    bool showPages;
    int scale;
  };
  const Case cases[] = {
      {"after the tree",
       "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 S - 0 0 S ''\n[VIEWOPTIONS]\nShowPages=True\n"
       "Scale=150\n[MAKEOPTIONS]\nScale=30\n",
       true, 150},
      {"the name inside a document name first",
       "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 \"[VIEWOPTIONS]\" - 0 0 S ''\n"
       "  [VIEWOPTIONS]  \nScale=40\n",
       false, 40},
      {"no such section", "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 S - 0 0 S ''\n", false, 100},
      {"the section last, without a line end", "KRV-SYSTEM-6.3\n[VIEWOPTIONS]", false, 100},
  };
  for (const Case& c : cases) {
    OptionedSystem s;
    s.options.view.SetDefaults();
    readSectionAhead(c.text, "[VIEWOPTIONS]", *s.system.sectionHandler("[VIEWOPTIONS]"));
    EXPECT_EQ(s.options.view.ShowPages, c.showPages) << c.what;
    EXPECT_EQ(s.options.view.Scale, c.scale) << c.what;
  }
}

}  // namespace
}  // namespace krv
