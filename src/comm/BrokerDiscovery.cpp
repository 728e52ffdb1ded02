/*
 * Locates the broker's socket files: it picks a socket directory, reads the pid out of ".krv<pid>"
 * names and keeps only Unix sockets owned by the current user. forEachOwnSocket scans one
 * directory and passes each matching file to a callback, with its pid and modification time.
 * removeStaleSocketFiles unlinks those whose process is gone, and liveBrokers collects the rest,
 * sorted by pid.
 */
#include "comm/BrokerDiscovery.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace krv {

bool brokerSocketDirectory(std::string* dir) {
  const char* t = std::getenv("krvtmp");
  // An unset or empty $krvtmp means "/tmp". A set but inaccessible $krvtmp falls back to the
  // current directory, not to "/tmp".
  std::string first = (t && *t) ? t : "/tmp";
  if (::access(first.c_str(), R_OK | W_OK) == 0) {
    *dir = first;
    return true;
  }
  if (::access(".", R_OK | W_OK) == 0) {
    *dir = ".";
    return true;
  }
  return false;
}

long brokerPidOfName(const std::string& name) {
  // Accepts ".krv" followed by 1 to 10 digits, so ".krv1234" gives 1234. Ten digits can exceed the
  // int range, hence the range check below.
  if (name.size() < 5 || name.size() > 14 || name.compare(0, 4, ".krv") != 0) return 0;
  long pid = 0;
  for (std::size_t i = 4; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return pid > 0 && pid <= 0x7fffffffL ? pid : 0;
}

bool isOwnSocket(const std::string& path, std::time_t* created) {
  struct stat st {};
  // lstat, not stat, so a symbolic link is rejected rather than followed.
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return false;
  if (created) *created = st.st_mtime;
  return true;
}

bool processAlive(long pid) {
  if (pid <= 0) return false;
  // Signal 0 only tests whether the process exists. EPERM means it exists but cannot be signalled
  // by this user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

namespace {
template <typename F>
void forEachOwnSocket(const std::string& dir, F f) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    long pid = brokerPidOfName(name);
    if (pid == 0) continue;
    std::string path = dir + "/" + name;
    std::time_t created = 0;
    if (!isOwnSocket(path, &created)) continue;
    f(pid, path, created);
  }
  ::closedir(d);
}
}  // namespace

void removeStaleSocketFiles(const std::string& dir) {
  forEachOwnSocket(dir, [](long pid, const std::string& path, std::time_t) {
    if (!processAlive(pid)) ::unlink(path.c_str());
  });
}

std::vector<BrokerCandidate> liveBrokers(const std::string& dir) {
  std::vector<BrokerCandidate> out;
  forEachOwnSocket(dir, [&](long pid, const std::string&, std::time_t created) {
    if (processAlive(pid)) out.push_back(BrokerCandidate{pid, created});
  });
  // readdir order is unspecified, so sorting gives callers a stable order.
  std::sort(out.begin(), out.end(),
            [](const BrokerCandidate& a, const BrokerCandidate& b) { return a.pid < b.pid; });
  return out;
}

}  // namespace krv
