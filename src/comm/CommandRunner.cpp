#include "comm/CommandRunner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/OutputStreams.h"
#include "comm/BodyCodec.h"
#include "comm/MessageCatalog.h"
#include "comm/ToolTypes.h"
#include "comm/ViroDezaduClient.h"

namespace krv {
namespace {
constexpr std::size_t kPiece = 256;
constexpr std::size_t kMaxLine = 64 * 1024;
constexpr int kDetachedConnectMs = 2000;

[[noreturn]] void execShell(std::string_view command) {
  // The child never uses the parent's broker connection.
  ViroDezaduClient::process().release();
  std::string cmd(command);
  const char* argv[] = {"/bin/sh", "-ce", cmd.c_str(), nullptr};
  ::execv("/bin/sh", const_cast<char**>(argv));
  ::_exit(errno);
}

// Standard error joins the output for the whole command line: an appended " 2>&1" would only
// reach the last command of a list such as "make; make install".
std::string withStderr(std::string_view command) { return "exec 2>&1\n" + std::string(command); }

int exitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Reads the pipe in pieces of at most 256 bytes and hands on every whole line.
template <typename F>
void forEachLine(std::FILE* pipe, F onLine) {
  std::string line;
  char piece[kPiece];
  while (std::fgets(piece, sizeof piece, pipe)) {
    line += piece;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      onLine(line);
      line.clear();
    } else if (line.size() >= kMaxLine) {
      onLine(line);
      line.clear();
    }
  }
  if (!line.empty()) onLine(line);
}
}  // namespace

bool runCommand(std::string_view command, bool wait, int* status, std::string* err) {
  pid_t pid = ::fork();
  if (pid < 0) {
    *err = std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    if (!wait) {
      // Detach: the grandchild runs the command and init reaps it.
      pid_t grandchild = ::fork();
      if (grandchild != 0) ::_exit(grandchild < 0 ? errno : 0);
    }
    execShell(command);
  }
  int ws = 0;
  while (::waitpid(pid, &ws, 0) < 0) {
    if (errno == EINTR) continue;
    *err = std::strerror(errno);
    return false;
  }
  if (!wait) {
    if (exitStatusOf(ws) != 0) {
      *err = std::strerror(exitStatusOf(ws));
      return false;
    }
    if (status) *status = 0;
    return true;
  }
  if (status) *status = exitStatusOf(ws);
  return true;
}

int runCommandWithOutput(std::string_view command, KWOutputStream& log, std::string* err) {
  std::string cmd = withStderr(command);
  std::FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) {
    *err = std::strerror(errno);
    return -1;
  }
  forEachLine(pipe, [&](const std::string& line) {
    log << line;
    log.endLine(kLogInfo);
  });
  int ws = ::pclose(pipe);
  if (ws < 0) {
    *err = std::strerror(errno);
    return -1;
  }
  return exitStatusOf(ws);
}

bool runDetached(std::string_view command, int logMessage, std::string* err) {
  pid_t pid = ::fork();
  if (pid < 0) {
    *err = std::strerror(errno);
    return false;
  }
  if (pid > 0) {
    int ws = 0;
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    return true;
  }
  // The child only forks the worker, so that the caller has nothing left to reap.
  if (::fork() != 0) ::_exit(0);
  ViroDezaduClient::process().release();
  ViroDezaduClient own;
  if (own.connect(kSET_EXTERN, "", nullptr, kDetachedConnectMs) < 0) {
    std::fputs("Forked process could not connect to virodezadu\n", stderr);
    ::_exit(1);
  }
  std::string cmd = withStderr(command);
  std::FILE* pipe = ::popen(cmd.c_str(), "r");
  int status = -1;
  if (pipe) {
    forEachLine(pipe, [&](const std::string& line) {
      own.broadcast(logMessage, wireBody(quoteString(line, true)));
    });
    status = exitStatusOf(::pclose(pipe));
  }
  own.broadcast(kSEFORKEDPROCTERMNOTIFY, wireBody(BodyWriter().add(status).str()));
  own.disconnect();
  ::_exit(0);
}

}  // namespace krv
