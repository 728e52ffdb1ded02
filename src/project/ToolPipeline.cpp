/*
 * Runs external tools directly, with no shell. commandWords splits a command string into words,
 * startTool spawns them with chosen standard input and output, and toolSucceeded reaps the child
 * and turns its ending into a message. The pid from startTool is what toolSucceeded waits on.
 */
#include "project/ToolPipeline.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace krv {

std::vector<std::string> commandWords(std::string_view command) {
  std::vector<std::string> words;
  size_t i = 0;
  // Runs of blanks and tabs separate words; "a  b\t" gives "a" and "b".
  while (i < command.size()) {
    while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
    size_t start = i;
    while (i < command.size() && command[i] != ' ' && command[i] != '\t') ++i;
    if (i > start) words.emplace_back(command.substr(start, i - start));
  }
  return words;
}

bool startTool(const std::vector<std::string>& argv, int in, int out, pid_t* pid,
               std::string* err) {
  if (argv.empty()) {
    *err = "no command given";
    return false;
  }
  std::vector<char*> words;
  // posix_spawnp takes non-const pointers; the argv strings outlive the call, so their buffers
  // serve as the word list.
  for (const std::string& w : argv) words.push_back(const_cast<char*>(w.c_str()));
  words.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  // posix_spawnp returns its error number instead of setting errno, hence strerror(rc).
  int rc = ::posix_spawnp(pid, argv[0].c_str(), &actions, nullptr, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *err = argv[0] + ": " + std::strerror(rc);
    return false;
  }
  return true;
}

bool toolSucceeded(pid_t pid, const std::string& name, std::string* err) {
  int status = 0;
  // A wait interrupted by a signal is retried.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *err = name + ": " + std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status))
    *err = name + " exited with status " + std::to_string(WEXITSTATUS(status));
  else
    *err = name + " ended by signal " + std::to_string(WTERMSIG(status));
  return false;
}

}  // namespace krv
