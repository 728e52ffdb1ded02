// A broker of the test's own for GUI tests, its socket in the test's directory.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <string>

#include "integration/Process.h"

namespace krv::test {

// The broker in its own socket directory, ready once constructed.
class Broker {
 public:
  explicit Broker(const std::string& dir) : dir_(dir) {
    ::setenv("krvtmp", dir.c_str(), 1);
    for (const char* v : {"POSTPID", "krvpostpid", "POSTPORT", "POSTHOST", "krv_rpctimeout"})
      ::unsetenv(v);
    ok_ = process_.start({binary("virodezadu")}) && process_.waitForLine("virodezadu ");
  }
  ~Broker() {
    process_.signal(SIGTERM);
    process_.wait();
    ::unsetenv("krvtmp");
  }
  bool ok() const { return ok_; }
  std::string environment() const { return "krvtmp=" + dir_; }

 private:
  std::string dir_;
  Process process_;
  bool ok_ = false;
};

}  // namespace krv::test
