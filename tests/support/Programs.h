// The real programs of the build (trellisor, krvstore, virodezadu, krvmsg) as the tests find and
// run them.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "app/OutputStreams.h"
#include "support/TestFiles.h"

namespace krv::test {

// KRV_BIN, which CTest sets, wins over the build's own bin folder.
inline std::string binDir() {
  const char* bin = std::getenv("KRV_BIN");
  return bin && *bin ? bin : KRV_BINARY_DIR "/bin";
}

inline std::string program(const std::string& name) { return binDir() + "/" + name; }

struct ShellRun {
  int code = -1;
  std::string out;  // standard output (and standard error when the line sends it there)
};

// Runs a shell command line and reads its standard output to the end.
inline ShellRun runPiped(const std::string& command) {
  ShellRun r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs trellisor in dir without a display; args are given to the shell as they stand, and env
// ("NAME=value ...") is added to the environment of the run.
inline ProgramRun runTrellisor(const std::string& dir, const std::string& args,
                               const std::string& env = "") {
  std::string errFile = dir + "/.stderr";
  ShellRun run = runPiped("cd " + quoteString(dir) + " && env -u DISPLAY " + env + " " +
                          program("trellisor") + " -nographics " + args + " 2>" + errFile);
  ProgramRun r{run.code, std::move(run.out), readText(errFile)};
  std::filesystem::remove(errFile);
  return r;
}

// Runs a shell command line; standard error goes with standard output.
inline ShellRun runShell(const std::string& command) { return runPiped("(" + command + ") 2>&1"); }

// The standard output of a shell command line.
inline std::string readCommand(const std::string& command) { return runPiped(command).out; }

}  // namespace krv::test
