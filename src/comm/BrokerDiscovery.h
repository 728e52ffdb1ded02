// Finding the broker: the socket directory, the ".krv<pid>" socket files of live brokers, and
// the removal of stale ones. Only socket files owned by the current user are ever considered,
// so another user's files are neither used nor deleted.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace krv {

// $krvtmp, else "/tmp"; "./" when that is not readable and writable. False when neither is.
[[nodiscard]] bool brokerSocketDirectory(std::string* dir);

// The pid encoded in a ".krv<pid>" name; 0 when the name has another form.
long brokerPidOfName(const std::string& name);

// True when path is a Unix socket owned by the current user.
bool isOwnSocket(const std::string& path, std::time_t* created = nullptr);

bool processAlive(long pid);

// Removes this user's socket files whose broker process no longer exists.
void removeStaleSocketFiles(const std::string& dir);

struct BrokerCandidate {
  long pid;
  std::time_t created;
};
// This user's socket files whose broker is alive, in ascending pid order.
std::vector<BrokerCandidate> liveBrokers(const std::string& dir);

}  // namespace krv
