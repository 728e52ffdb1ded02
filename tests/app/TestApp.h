// A console application for tests that need the one application object.
#pragma once

#include <string>
#include <vector>

#include "app/KWApp.h"
#include "app/KWTimer.h"

namespace krv {

class TestApp final : public KWConsoleApplication {
 public:
  std::string toolName() const override { return "TestTool"; }
  int start(int, char**) override { return 1; }
  void outputLogLine(std::string_view line) override { lines.emplace_back(line); }
  void AppHandleTimer(KWTimer& timer) override { unhandled.push_back(timer.id()); }
  std::vector<std::string> lines;
  std::vector<int> unhandled;
};

}  // namespace krv
