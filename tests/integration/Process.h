// A child process for end-to-end tests: argv, pipes for its standard streams, line reads and
// exit waits bounded by deadlines (poll on the pipes and on a pidfd; nothing sleeps).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace krv::test {

// The resident size of process pid in KiB; -1 when it cannot be read.
long rssKiB(long pid);

// Whether a process's resident size tells what it holds. Not under the sanitizers: their
// allocators keep freed memory in quarantine, so every size there only grows.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentSizeTellsMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentSizeTellsMemory = false;
#else
inline constexpr bool kResidentSizeTellsMemory = true;
#endif
#else
inline constexpr bool kResidentSizeTellsMemory = true;
#endif

// The path of a program in the build's bin directory (KRV_BIN when CTest sets it).
std::string binary(const std::string& name);

class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool start(const std::vector<std::string>& argv, bool withStdin = false);
  // The next line of standard output; false at EOF or when ms pass first.
  bool readLine(std::string* line, int ms = 15000);
  // Reads lines until one starts with prefix; false when none comes in time.
  bool waitForLine(const std::string& prefix, std::string* line = nullptr, int ms = 15000);
  // Everything on standard error until EOF or ms.
  std::string readStderr(int ms = 15000);
  void write(const std::string& text);
  void closeStdin();
  void signal(int sig);
  // The exit code (128 + signal when killed); -1 when it has not ended within ms.
  int wait(int ms = 15000);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuf_;
  int status_ = -1;
};

}  // namespace krv::test
