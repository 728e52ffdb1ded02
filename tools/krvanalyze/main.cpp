// krvanalyze: the stand-in Analyzer (tool type 19000). It connects to the broker, answers each
// SEANALYZE addressed to it by checking the order file it names, leaves the reports in the file
// "<order file>.log" (created anew, mode 0600), and replies "0 WARNINGS ERRORS". It ends when
// the broker goes, on SESTOP, or after a job whose order file ends with "Exit".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "OrderCheck.h"
#include "app/AtomicFile.h"
#include "comm/BodyCodec.h"
#include "comm/MessageCatalog.h"
#include "comm/ViroDezaduClient.h"

namespace krv {
namespace {

constexpr long kSEANALYZE = 19102;
constexpr long kSET_ANALYZER = 19000;

// The report file must be new: an existing one (or a link planted in its place) is refused.
bool writeReports(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string_view rest = text;
  bool ok = true;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0) {
      ok = false;
      break;
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  return ::close(fd) == 0 && ok;
}

// One job; true when the Analyzer is to end afterwards.
bool analyse(ViroDezaduClient& client, const Message& m) {
  BodyReader in(bodyText(m.body));
  std::string orderFile, text, err;
  OrderResult result;
  if (in.next(&orderFile) != BodyReader::Token::kOk || orderFile.empty()) {
    client.send(kSEANALYZE + kReplyOffset, wireBody("2 \"Bad parameters\""), m.sender);
    return false;
  }
  if (!readWholeFile(orderFile, &text, &err)) {
    result.reports =
        "#KRVORDER(0)\nERROR 309 Cannot read the order file " + orderFile + ": " + err + "\n";
    result.errors = 1;
  } else {
    checkOrder(text, &result);
    generateOutputs(&result);
  }
  if (!writeReports(orderFile + ".log", result.reports)) {
    std::fprintf(stderr, "krvanalyze: cannot write the reports beside %s\n", orderFile.c_str());
    ++result.errors;
  }
  BodyWriter reply;
  reply.add(0).add(result.warnings).add(result.errors);
  client.send(kSEANALYZE + kReplyOffset, wireBody(reply.str()), m.sender);
  return result.exitAfter;
}

int run() {
  ViroDezaduClient& client = ViroDezaduClient::process();
  int id = client.connect(kSET_ANALYZER, "krvanalyze");
  if (id < 0) {
    std::fprintf(stderr, "krvanalyze: cannot connect to virodezadu\n");
    return 1;
  }
  Message m;
  while (client.receive(-1, &m) == 0) {
    if (static_cast<int>(m.receiver) != id) continue;
    if (m.number == kSEANALYZE) {
      if (analyse(client, m)) break;
    } else if (m.number == kSESTOP) {
      client.send(kSESTOP + kReplyOffset, wireBody("0"), m.sender);
      break;
    } else if (m.number == kSECHECKALIVE) {
      client.send(kSECHECKALIVE + kReplyOffset, wireBody("0"), m.sender);
    } else if (messageClass(static_cast<int>(m.number)) == MessageClass::kRequest) {
      client.send(m.number + kReplyOffset, wireBody("2 \"Analyzer - Service not supported\""),
                  m.sender);
    }
  }
  client.disconnect();
  return 0;
}

}  // namespace
}  // namespace krv

int main() { return krv::run(); }
