// krvxref: the stand-in cross-reference tool (tool type 12000). It connects to the broker and
// serves SEXREFCHANGECASE: the one string parameter names the case the names are to take,
// "upper" or "lower". A case it knows is accepted ("0 True"), appended as "changecase CASE" to
// the journal file given with --journal, and followed by the broadcast
// SECHANGECASEFINISHEDNOTIFY; any other is refused with the reason. It ends when the broker
// goes or on SESTOP.
// Usage: krvxref [--journal FILE] [-nographics]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "comm/BodyCodec.h"
#include "comm/MessageCatalog.h"
#include "comm/ViroDezaduClient.h"

namespace krv {
namespace {

constexpr long kSET_XREFVIEWER = 12000;
constexpr long kSEXREFCHANGECASE = 12107;
constexpr long kSECHANGECASEFINISHEDNOTIFY = 12001;

// Appends one line; the journal is the stand-in's record of what it was asked to do.
bool appendLine(const std::string& path, const std::string& line) {
  if (path.empty()) return true;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string text = line + "\n";
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

void changeCase(ViroDezaduClient& client, const Message& m, const std::string& journal) {
  BodyReader in(bodyText(m.body));
  std::string wanted;
  if (in.next(&wanted) == BodyReader::Token::kUnterminated) {
    client.send(kSEXREFCHANGECASE + kReplyOffset,
                wireBody(replyBody(ReplyStatus::kFailure, "Bad parameters")), m.sender);
    return;
  }
  if (wanted != "upper" && wanted != "lower") {
    std::string reason = "Change case: unknown case \"" + wanted + "\" (upper or lower)";
    client.send(kSEXREFCHANGECASE + kReplyOffset,
                wireBody(replyBody(ReplyStatus::kFailure, reason)), m.sender);
    return;
  }
  if (!appendLine(journal, "changecase " + wanted)) {
    std::string reason = "Change case: cannot write " + journal + ": " + std::strerror(errno);
    client.send(kSEXREFCHANGECASE + kReplyOffset,
                wireBody(replyBody(ReplyStatus::kFailure, reason)), m.sender);
    return;
  }
  // The reply says the work is taken on; the notification says it is done.
  client.send(kSEXREFCHANGECASE + kReplyOffset, wireBody("0 True"), m.sender);
  client.broadcast(kSECHANGECASEFINISHEDNOTIFY, wireBody(""));
}

int run(const std::string& journal) {
  ViroDezaduClient& client = ViroDezaduClient::process();
  int id = client.connect(kSET_XREFVIEWER, "krvxref");
  if (id < 0) {
    std::fprintf(stderr, "krvxref: cannot connect to virodezadu\n");
    return 1;
  }
  Message m;
  while (client.receive(-1, &m) == 0) {
    if (static_cast<int>(m.receiver) != id) continue;
    if (m.number == kSEXREFCHANGECASE) {
      changeCase(client, m, journal);
    } else if (m.number == kSESTOP) {
      client.send(kSESTOP + kReplyOffset, wireBody("0"), m.sender);
      break;
    } else if (m.number == kSECHECKALIVE) {
      client.send(kSECHECKALIVE + kReplyOffset, wireBody("0"), m.sender);
    } else if (messageClass(static_cast<int>(m.number)) == MessageClass::kRequest) {
      client.send(m.number + kReplyOffset, wireBody("2 \"X-Ref Viewer - Service not supported\""),
                  m.sender);
    }
  }
  client.disconnect();
  return 0;
}

}  // namespace
}  // namespace krv

int main(int argc, char** argv) {
  std::string journal;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--journal" && i + 1 < argc) {
      journal = argv[++i];
    } else if (a.find_first_not_of(' ') == std::string::npos || a.find("-nographics") != a.npos) {
      // The broker hands on the start text " -nographics ": this tool has no window anyway.
    } else {
      std::fprintf(stderr, "usage: krvxref [--journal FILE] [-nographics]\n");
      return 2;
    }
  }
  return krv::run(journal);
}
