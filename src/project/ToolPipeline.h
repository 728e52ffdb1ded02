// Running the archive tools (tar, gzip) without a shell: a command preference split into
// words, children started with given standard input and output, and their exit statuses.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace krv {

// The words of a command preference ("tar", "/opt/gnu/bin/tar --format=gnu"), split at blanks.
// No shell reads it, so quotes and "$" mean nothing here.
std::vector<std::string> commandWords(std::string_view command);

// Starts argv[0] (looked up in PATH) with argv as its words, in as standard input and out as
// standard output (-1 leaves the stream as it is); standard error stays ours, so that what the
// tool says reaches the user. False with *err when it could not be started.
[[nodiscard]] bool startTool(const std::vector<std::string>& argv, int in, int out, pid_t* pid,
                             std::string* err);

// Waits for pid; true when it exited with status 0, else *err says how it ended.
[[nodiscard]] bool toolSucceeded(pid_t pid, const std::string& name, std::string* err);

}  // namespace krv
