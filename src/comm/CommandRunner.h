// Running plain programs and shell command lines: waiting or not, with the output copied to a
// log, or in a detached child that reports through its own broker connection.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

class KWOutputStream;

// Runs "/bin/sh -ce command". Waiting, *status gets the exit status; not waiting, the command
// runs in a grandchild so that nothing is left to reap. False with *err on a system failure.
[[nodiscard]] bool runCommand(std::string_view command, bool wait, int* status, std::string* err);

// Starts the program argv[0] (looked up in PATH) with argv as its words, no shell in between,
// without waiting; it runs in a grandchild so that nothing is left to reap. False with *err when
// it could not be started (the reason exec gave).
[[nodiscard]] bool spawnDetached(const std::vector<std::string>& argv, std::string* err);

// Runs command with its standard error joined to its output through a pipe and copies every
// output line to log. Returns the exit status, or -1 with *err when the pipe could not be opened.
int runCommandWithOutput(std::string_view command, KWOutputStream& log, std::string* err);

// Forks and returns at once. The child connects to the broker on its own as tool type 2000,
// broadcasts every output line of command, quoted, as logMessage, then SEFORKEDPROCTERMNOTIFY
// with the exit status, and exits.
[[nodiscard]] bool runDetached(std::string_view command, int logMessage, std::string* err);

}  // namespace krv
