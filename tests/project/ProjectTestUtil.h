// Helpers of the project tests: scratch directories, small files, diagram files and runs of the
// real trellisor program.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/OutputStreams.h"
#include "diagram/DiagramGenerator.h"
#include "model/ModelTestUtil.h"

namespace krv::test {

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A one-page diagram file with the given name, type and version.
inline void writeDiagram(const std::string& path, const std::string& name, int type,
                         int version = 21, int pages = 1) {
  DiagramDescription d = sampleDiagram(name, type, pages);
  d.version = version;
  std::string err;
  if (!writeDiagramFile(path, d, &err)) ADD_FAILURE() << path << ": " << err;
}

// Sets an environment variable for the life of the object, then puts back what was there.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (saved_)
      ::setenv(name_, saved_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

inline std::string binDir() {
  const char* bin = std::getenv("KRV_BIN");
  return bin && *bin ? bin : KRV_BINARY_DIR "/bin";
}

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs trellisor in dir without a display; args are given to the shell as they stand.
inline ProgramRun runTrellisor(const std::string& dir, const std::string& args) {
  std::string errFile = dir + "/.stderr";
  std::string cmd = "cd " + quoteString(dir) + " && env -u DISPLAY " + binDir() +
                    "/trellisor -nographics " + args + " 2>" + errFile;
  ProgramRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = ::pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = readText(errFile);
  std::filesystem::remove(errFile);
  return r;
}

// The sections every system file of the tests carries, so that no missing section is reported.
inline constexpr const char* kPlainSections =
    "[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n[MAKEOPTIONS]\n";

}  // namespace krv::test
