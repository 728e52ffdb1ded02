// The broker's tool table: which command line starts each tool type, and how many instances of
// it may run. One entry per line: TYPE MAX COMMAND, where TYPE is a number or a name such as
// SET_SDLE or sdle, MAX is 0 for no limit, and COMMAND is the rest of the line (run by /bin/sh).
// Blank lines and lines beginning with '#' are ignored.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace krv {

struct ToolEntry {
  int maxInstances = 0;  // 0: no limit
  std::string command;
};

class ToolConfig {
 public:
  // False with *err ("<file>:<line>: <reason>") on the first bad line.
  [[nodiscard]] bool parse(std::string_view text, std::string_view fileName, std::string* err);
  [[nodiscard]] bool load(const std::string& path, std::string* err);
  // The configured entry of type. Without a tool table the stand-in programs built beside the
  // broker play the tools they stand in for; a table given is the whole table.
  const ToolEntry* find(int type) const;
  // Adds entry for type unless the table names that type already.
  void addDefault(int type, ToolEntry entry) { entries_.emplace(type, std::move(entry)); }
  // The maximum for type; 0 when unlimited or not configured.
  int maxInstances(int type) const;

 private:
  std::map<int, ToolEntry> entries_;
  bool configured_ = false;
  mutable std::map<int, ToolEntry> standIns_;
};

// The stand-in program that plays tool type, as a command that runs it from dir; empty when
// this build has none for it.
std::string standInCommand(int type, const std::string& dir);
// The stand-ins that come with the broker, run from the broker's own folder, for the types the
// table leaves out: the Analyzer (19000).
void addDefaultTools(ToolConfig& tools, const char* argv0);

}  // namespace krv
