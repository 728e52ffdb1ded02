// The C++ import options block of an import file: left out where the system's options
// stand for it, the rest copied as it stands.
#include <gtest/gtest.h>

#include <string>

#include "project/ImportOptionsFile.h"

namespace krv {
namespace {

TEST(ImportOptionsFile, TheOptionsBlockOfAnImportFileIsLeftOut) {
  struct Case {
    const char* what;
    const char* importText;
    const char* rest;
  };
  const Case cases[] = {
      {"no block", "#include <demo.h>\nint demo(void);\n", "#include <demo.h>\nint demo(void);\n"},
      {"block first", "CPP2SDLOPTIONS {\n-c -rtti\n}\nint demo(void);\n", "int demo(void);\n"},
      {"block inside, indented, CRLF",
       "#include <demo.h>\r\n  CPP2SDLOPTIONS {  \r\n-c\r\n  }\r\nint demo(void);\r\n",
       "#include <demo.h>\r\nint demo(void);\r\n"},
      {"block last without a newline", "int demo(void);\nCPP2SDLOPTIONS {\n-c\n}",
       "int demo(void);\n"},
      {"only the first block", "CPP2SDLOPTIONS {\n}\nCPP2SDLOPTIONS {\n-c\n}\n",
       "CPP2SDLOPTIONS {\n-c\n}\n"},
      {"a block that never ends stays", "CPP2SDLOPTIONS {\n-c\nint demo(void);\n",
       "CPP2SDLOPTIONS {\n-c\nint demo(void);\n"},
      {"the name alone is no block", "CPP2SDLOPTIONS\n{\n}\n", "CPP2SDLOPTIONS\n{\n}\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(withoutOptionsBlock(c.importText), c.rest) << c.what;
}

}  // namespace
}  // namespace krv
