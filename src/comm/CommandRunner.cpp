#include "comm/CommandRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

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

// Reads the pipe in pieces and hands on every whole line, bytes as they are: a NUL in the
// output is part of its line.
template <typename F>
void forEachLine(std::FILE* pipe, F onLine) {
  std::string line;
  char piece[kPiece];
  for (;;) {
    // read(), not fread(): a line is handed on as soon as it is whole.
    ssize_t got = ::read(::fileno(pipe), piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::string_view rest(piece, static_cast<std::size_t>(got));
    while (!rest.empty()) {
      std::size_t nl = rest.find('\n');
      std::size_t take =
          std::min(nl == std::string_view::npos ? rest.size() : nl, kMaxLine - line.size());
      line.append(rest.substr(0, take));
      rest.remove_prefix(take);
      if (!rest.empty() && rest.front() == '\n') {
        rest.remove_prefix(1);
        onLine(line);
        line.clear();
      } else if (line.size() >= kMaxLine) {
        onLine(line);
        line.clear();
      }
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

bool spawnDetached(const std::vector<std::string>& argv, std::string* err) {
  if (argv.empty() || argv[0].empty()) {
    *err = std::strerror(ENOENT);
    return false;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The grandchild writes exec's errno here; a successful exec closes the pipe unwritten.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    *err = std::strerror(errno);
    return false;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    *err = std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (pid == 0) {
    ::close(report[0]);
    pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    ViroDezaduClient::process().release();
    ::execvp(args[0], args.data());
    int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  int ws = 0;
  while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  int execErrno = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &execErrno, sizeof execErrno);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (exitStatusOf(ws) != 0) {
    *err = std::strerror(EAGAIN);
    return false;
  }
  if (got == static_cast<ssize_t>(sizeof execErrno)) {
    *err = std::strerror(execErrno);
    return false;
  }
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
      own.broadcast(logMessage, wireBody(quoteBodyString(line, true)));
    });
    status = exitStatusOf(::pclose(pipe));
  }
  own.broadcast(kSEFORKEDPROCTERMNOTIFY, wireBody(BodyWriter().add(status).str()));
  own.disconnect();
  ::_exit(0);
}

}  // namespace krv
