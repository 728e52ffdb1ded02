/*
 * Runs the -analyse and -make batch commands without a window. runAnalyzerBatch opens the system
 * file, starts a PrivateBroker when the application has no broker id, connects, and then waits
 * until the AnalyzerJob has finished. PrivateBroker creates a private temporary directory and a
 * tool table, spawns virodezadu with its standard output on a pipe, and counts it as ready only
 * after its first line. stop(), also run by the destructor, kills and reaps the process and
 * removes the directory.
 */
#include "project/AnalyzerBatch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/ShellQuote.h"
#include "project/CurrentSystem.h"
#include "project/ErrorLog.h"
#include "project/HeadlessUserInterface.h"
#include "project/requests/AnalyzerRequests.h"

extern char** environ;

namespace krv {

std::string programDirectory() {
  char path[4096];
  // readlink writes no NUL terminator, so the string is built from the length it returns. On
  // failure the current directory is used.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<size_t>(n));
  // Drops the last path component, the program's own name.
  return p.substr(0, p.rfind('/'));
}

namespace {

// The broker's first line: "virodezadu PID PORT SOCKET". Read byte by byte so that nothing of
// what follows is taken from the pipe.
bool readReadyLine(int fd, std::string* line) {
  char c;
  // A ready line longer than 4096 bytes, or end of file before a newline, counts as not ready. The
  // newline is not stored.
  while (line->size() < 4096) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line->push_back(c);
  }
  return false;
}

}  // namespace

bool PrivateBroker::start(const std::string& programDir, std::string* err) {
  const char* t = std::getenv("TMPDIR");
  std::string pattern = std::string(t && *t ? t : "/tmp") + "/krvbrokerXXXXXX";
  if (!::mkdtemp(pattern.data())) {
    *err = "Cannot create a directory for virodezadu: " + std::string(std::strerror(errno));
    return false;
  }
  // Recorded at once, so that the destructor's stop() removes the directory even when a later step
  // fails.
  dir_ = pattern;
  std::string table = dir_ + "/tools";
  {
    std::ofstream out(table);
    out << "19000 1 " << shellQuote(programDir + "/krvanalyze") << "\n";
    if (!out) {
      *err = "Cannot write the tool table " + table;
      return false;
    }
  }
  ::setenv("krvtmp", dir_.c_str(), 1);
  ::unsetenv("POSTPORT");
  ::unsetenv("POSTPID");
  ::unsetenv("krvpostpid");
  int fds[2];
  // O_CLOEXEC keeps the pipe out of the child except where dup2 puts the write end on its standard
  // output, since dup2 clears the flag on the new descriptor.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *err = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::string program = programDir + "/virodezadu";
  const char* argv[] = {program.c_str(), "-config", table.c_str(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno, hence strerror(rc) below.
  int rc =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    *err = "Cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  std::string line;
  bool ready = readReadyLine(fds[0], &line);
  ::close(fds[0]);
  // The parent closed its write end above, so a broker that exits without writing ends the read
  // with end of file instead of blocking.
  if (!ready || !line.starts_with("virodezadu ")) {
    *err = "virodezadu did not start";
    stop();
    return false;
  }
  ::setenv("POSTPID", std::to_string(pid_).c_str(), 1);
  return true;
}

void PrivateBroker::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Retries on EINTR, so the child is reaped before pid_ is cleared.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
  }
  if (!dir_.empty()) {
    std::error_code ec;
    // Errors are ignored; dir_ is cleared either way, so a second stop() does nothing.
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }
}

int runAnalyzerBatch(Application& app, const CommandLineResult& cmd, bool make) {
  CurrentSystem& current = CurrentSystem::instance();
  ErrorLog& log = ErrorLog::instance();
  HeadlessUserInterface ui(&log, nullptr);
  std::string err;
  if (!current.openSystem(cmd.systemFile, false, &err)) {
    log.print(err + "\n");
    log.flush();
    // Every failure before the job runs returns 0, the status for errors, after the message
    // reaches the log.
    return 0;
  }
  PrivateBroker broker;
  if (app.viroDezaduId() <= 0) {
    if (!broker.start(programDirectory(), &err)) {
      log.print(err + "\n");
      log.flush();
      return 0;
    }
    app.setConnectFlag(true);
    if (!app.connectToBroker(&err) || !app.viroDezaduConnected()) {
      log.print((err.empty() ? std::string("Could not connect to virodezadu") : err) + "\n");
      log.flush();
      return 0;
    }
  }
  AnalyzerProxy& proxy = analyzerProxy(app);
  AnalyzerJob job(current, ui, log, proxy);
  proxy.setJob(&job);
  bool sent = make ? job.make(nullptr) : job.analyze(nullptr);
  // Without a sent request there is nothing to wait for. Otherwise events are processed until the
  // job reports none running.
  if (sent) (void)app.waitModal("Analyzer", [&job] { return job.current() == JobKind::kNone; });
  proxy.setJob(nullptr);
  log.flush();
  // Status 2 needs all of these: a request sent, a finished job and zero Analyzer errors.
  bool clean = sent && job.current() == JobKind::kNone && job.lastErrors() == 0;
  // Only a broker started here is disconnected and stopped; one that already ran is left alone.
  if (broker.running()) {
    app.disconnectFromBroker();
    broker.stop();
  }
  return clean ? 2 : 0;
}

void installAnalyzerBatch(Application& app) {
  app.registerBatch(BatchCommand::kAnalyse, [](Application& a, const CommandLineResult& cmd) {
    return runAnalyzerBatch(a, cmd, false);
  });
  app.registerBatch(BatchCommand::kMake, [](Application& a, const CommandLineResult& cmd) {
    return runAnalyzerBatch(a, cmd, true);
  });
}

}  // namespace krv
