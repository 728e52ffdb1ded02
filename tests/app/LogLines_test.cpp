// The application log's last lines, kept for the log window: bounded, in order, heard by
// listeners, and fed by the framework's log while it still goes to standard error.
#include <gtest/gtest.h>

#include "app/KWApp.h"
#include "app/LogLines.h"
#include "app/OutputStreams.h"

namespace krv {
namespace {

TEST(LogLines, KeepsTheLastLinesInOrderAndTellsListeners) {
  LogLines log(3);
  std::vector<std::string> heard;
  int handle = log.addListener([&heard](const std::string& line) { heard.push_back(line); });
  for (const char* line : {"one", "two", "three", "four", "five"}) log.add(line);
  EXPECT_EQ(log.text(), "three\nfour\nfive\n");
  EXPECT_EQ(log.dropped(), 2u);
  EXPECT_EQ(heard, (std::vector<std::string>{"one", "two", "three", "four", "five"}));
  log.removeListener(handle);
  log.add("six");
  EXPECT_EQ(heard.size(), 5u);
  EXPECT_EQ(log.lines().front(), "four");
  // A listener that logs again, or takes itself away, while told.
  int second = 0;
  second = log.addListener([&](const std::string& line) {
    log.removeListener(second);
    log.add("after " + line);
  });
  log.add("seven");
  EXPECT_EQ(log.text(), "six\nseven\nafter seven\n");
}

// An application that keeps the framework's own log output.
class PlainApp final : public KWConsoleApplication {
 public:
  std::string toolName() const override { return "Trellisor"; }
  int start(int, char**) override { return 1; }
};

TEST(LogLines, TheApplicationLogIsKeptAndStillGoesToStandardError) {
  PlainApp app;
  LogLines::application().clear();
  testing::internal::CaptureStderr();
  app.writeAppLog("Now locked by SDL Editor");
  app.appLog().print("+ Opening system /tmp/demo.krv\n\nCould not read it\n");
  std::string err = testing::internal::GetCapturedStderr();
  const std::string expected =
      "#Trellisor# Now locked by SDL Editor\n#Trellisor# + Opening system /tmp/demo.krv\n"
      "#Trellisor# \n#Trellisor# Could not read it\n";
  EXPECT_EQ(err, expected);
  EXPECT_EQ(LogLines::application().text(), expected);
}

}  // namespace
}  // namespace krv
