/*
 * Runs child processes for the tests: start forks, joins three pipes to the child's standard
 * streams, execs argv and opens a pidfd for the child. readLine and waitForLine take standard
 * output through outBuf_, readStderr drains standard error, and wait polls the pidfd before
 * reaping. Every wait is bounded by a deadline that msLeft turns into poll timeouts. status_ stays
 * -1 until wait reaps the child; signal and the destructor act only until then, and the destructor
 * kills and reaps a live child before closing each descriptor still open.
 */
#include "Process.h"

#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/Programs.h"

namespace krv::test {
namespace {
using Clock = std::chrono::steady_clock;

// Clamped at 0 because a negative poll timeout would block without limit; a passed deadline makes
// poll return at once.
int msLeft(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// True also when the pipe is hung up, so callers see EOF from the following read; a failed poll,
// such as one interrupted by a signal, retries with the time still left.
bool waitReadable(int fd, Clock::time_point deadline) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, msLeft(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
  }
}
}  // namespace

std::string binary(const std::string& name) { return program(name); }

Process::~Process() {
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    // Reaps the killed child so it does not stay a zombie.
    wait(5000);
  }
  for (int fd : {in_, out_, err_, pidfd_})
    if (fd >= 0) ::close(fd);
}

bool Process::start(const std::vector<std::string>& argv, bool withStdin) {
  int in[2], out[2], err[2];
  // The pipe ends close in the child at execv; only the dup2 copies on descriptors 0, 1 and 2 lack
  // the flag and stay open.
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return false;
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  // Closing the write end now gives the child EOF on its standard input.
  if (!withStdin) closeStdin();
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  return pidfd_ >= 0;
}

bool Process::readLine(std::string* line, int ms) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Bytes after the newline stay in outBuf_ for the next call: with "a\nb" buffered, the line is
    // "a" and "b" waits.
    std::size_t nl = outBuf_.find('\n');
    if (nl != std::string::npos) {
      *line = outBuf_.substr(0, nl);
      outBuf_.erase(0, nl + 1);
      return true;
    }
    if (!waitReadable(out_, deadline)) return false;
    char buf[4096];
    ssize_t n = ::read(out_, buf, sizeof buf);
    // At EOF or on a read error, a last line without a newline stays in outBuf_ and is not
    // returned.
    if (n <= 0) return false;
    outBuf_.append(buf, static_cast<std::size_t>(n));
  }
}

bool Process::waitForLine(const std::string& prefix, std::string* line, int ms) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::string l;
  // Each read gets only the time still left, so the whole search stays within ms; lines without
  // the prefix are dropped.
  while (readLine(&l, msLeft(deadline))) {
    if (l.rfind(prefix, 0) == 0) {
      if (line) *line = l;
      return true;
    }
  }
  return false;
}

std::string Process::readStderr(int ms) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::string text;
  char buf[4096];
  while (waitReadable(err_, deadline)) {
    ssize_t n = ::read(err_, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

void Process::write(const std::string& text) {
  // One write call; a short write is not retried.
  if (in_ >= 0) (void)!::write(in_, text.data(), text.size());
}

void Process::closeStdin() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

void Process::signal(int sig) {
  if (pid_ > 0 && status_ < 0) ::kill(pid_, sig);
}

int Process::wait(int ms) {
  if (status_ >= 0) return status_;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  // The pidfd turns readable when the child ends, so the waitpid that follows does not block.
  if (!waitReadable(pidfd_, deadline)) return -1;
  int ws = 0;
  if (::waitpid(pid_, &ws, 0) != pid_) return -1;
  // A child killed by SIGKILL (9) gives 128 + 9 = 137.
  status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  return status_;
}

long rssKiB(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace krv::test
