// krvedit: a stand-in editor for tests and demonstrations. It connects as an editor of one tool
// type, loads one document with the diagram readers, tells Trellisor about its buffer with the
// editor notifications, answers what Trellisor asks an editor, and takes its edits as commands
// from standard input, one per line:
//   dirty | undirty | save [FILE] | rename NAME | add-reference TYPE NAME |
//   remove-reference TYPE NAME | hold | release | unload | quit
// hold keeps Trellisor's requests unanswered (an editor busy elsewhere) until release.
// Asked to print (SEPRINT with the job's text form), it draws its document's pages into the
// job's directory and tells "printed FILE PAGES" on standard output.
// Each command is answered on standard output with "done COMMAND" or "error TEXT".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "EditorPrint.h"
#include "EditorSession.h"
#include "comm/BodyCodec.h"
#include "comm/BrokerConnection.h"
#include "comm/MessageCatalog.h"
#include "print/EditorPages.h"

namespace krv {
namespace {

const char kUsage[] =
    "usage: krvedit --type sdl|msc|om|text [--serve] [--load] FILE\n"
    "  --serve: take no commands; serve Trellisor until SEUNLOAD or the broker's end\n"
    "  reads commands from standard input: dirty, undirty, save [FILE], rename NAME,\n"
    "  add-reference TYPE NAME, remove-reference TYPE NAME, hold, release, unload, quit\n";

// Editor requests answered; anything else gets the framework's "Service not supported".
enum : long {
  kSEUNLOAD = 4104,
  kSESHOWOBJECT = 4111,
  kSEGETENDPOINTS = 4119,
  kSESHOWENDPOINTANCHOR = 4120,
  kSEISDIAGRAMDIRTY = 4122,
  kSEGETDIAGRAMINFO = 4123,
};

class KrvEdit final : public KWConsoleApplication {
 public:
  std::string toolName() const override { return "krvedit"; }
  int toolType() const override { return kind_ ? kind_->toolType : 4000; }
  bool usesViroDezaduByDefault() const override { return true; }
  int start(int, char**) override;
  bool handleMessage(int number, int sender, std::string_view body) override;

  const EditorKind* kind_ = nullptr;
  std::string path_;
  bool serve_ = false;
  int exitCode = 0;

 private:
  int buffer() const { return static_cast<int>(::getpid()); }
  void tell(long message, const BodyWriter& body) {
    BrokerConnection::instance()->broadcastMessage(static_cast<int>(message), body.str());
  }
  void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void command(const std::string& line);
  std::string edit(const std::vector<std::string>& w);
  std::string save(const std::string& target);
  void unload();
  void readInput();

  struct Held {
    int number;
    int sender;
    std::string body;
  };
  EditorDocument doc_;
  bool loaded_ = false;
  bool holding_ = false;
  std::vector<Held> held_;
  std::string pending_;
  LoopHandle input_ = 0;
};

int KrvEdit::start(int, char**) {
  std::string err;
  if (!loadDocument(*kind_, path_, &doc_, &err)) {
    std::fprintf(stderr, "krvedit: %s\n", err.c_str());
    exitCode = 1;
    return 0;
  }
  if (viroDezaduId() <= 0) {
    std::fprintf(stderr, "krvedit: not connected to virodezadu\n");
    exitCode = 1;
    return 0;
  }
  tell(kSELOADNOTIFY, BodyWriter().add(buffer()).add(doc_.file).add(doc_.type).add(doc_.name));
  loaded_ = true;
  say("ready " + std::to_string(viroDezaduId()) + " " + std::to_string(buffer()));
  // Started by the broker for Trellisor, it takes no commands: it serves until SEUNLOAD or
  // until the broker goes away.
  if (!serve_) input_ = loop().addInput(0, [this] { readInput(); });
  return 1;
}

void KrvEdit::readInput() {
  char buf[4096];
  ssize_t n = ::read(0, buf, sizeof buf);
  if (n <= 0) {
    loop().removeInput(input_);
    if (!pending_.empty()) command(pending_);
    unload();
    quitRequest(2);
    return;
  }
  pending_.append(buf, static_cast<std::size_t>(n));
  for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
    std::string line = pending_.substr(0, nl);
    pending_.erase(0, nl + 1);
    command(line);
  }
  // A line without an end that never ends is not kept for ever.
  if (pending_.size() > 65536) pending_.clear();
}

void KrvEdit::unload() {
  if (!loaded_) return;
  tell(kSEUNLOADNOTIFY, BodyWriter().add(buffer()));
  loaded_ = false;
}

std::string KrvEdit::save(const std::string& target) {
  std::string err;
  if (!saveDocument(doc_, target, &err)) return err;
  tell(kSESAVENOTIFY, BodyWriter().add(buffer()).add(doc_.file));
  return {};
}

// Carries out one edit; the text of the error, empty when it went through.
std::string KrvEdit::edit(const std::vector<std::string>& w) {
  const std::string& c = w[0];
  if (!loaded_ && c != "quit") return "no document loaded";
  if ((c == "dirty" || c == "undirty") && w.size() == 1) {
    doc_.dirty = c == "dirty";
    tell(doc_.dirty ? kSEDIRTYNOTIFY : kSEUNDIRTYNOTIFY, BodyWriter().add(buffer()));
    return {};
  }
  if (c == "save" && w.size() <= 2) return save(w.size() == 2 ? w[1] : "");
  if (c == "rename" && w.size() == 2) {
    if (!kind_->renameNotify) return "this editor cannot rename its document";
    doc_.name = w[1];
    tell(kind_->renameNotify, BodyWriter().add(buffer()).add(w[1]));
    return {};
  }
  if ((c == "add-reference" || c == "remove-reference") && w.size() == 3) {
    long message =
        c == "add-reference" ? kind_->referenceAddedNotify : kind_->referenceRemovedNotify;
    if (!message) return "this editor has no such reference symbols";
    int type = documentTypeFromWord(w[1]);
    if (!type) return "unknown document type " + w[1];
    tell(message, BodyWriter().add(buffer()).add(type).add(w[2]));
    return {};
  }
  if (c == "hold" && w.size() == 1) {
    holding_ = true;
    return {};
  }
  if (c == "release" && w.size() == 1) {
    holding_ = false;
    std::vector<Held> held;
    held.swap(held_);
    for (const Held& h : held)
      if (!handleMessage(h.number, h.sender, h.body))
        BrokerConnection::instance()->errorReply(h.sender, h.number,
                                                 "krvedit - Service not supported");
    return {};
  }
  if (c == "unload" && w.size() == 1) {
    unload();
    return {};
  }
  if (c == "quit" && w.size() == 1) {
    unload();
    quitRequest(2);
    return {};
  }
  return "unknown command: " + c;
}

void KrvEdit::command(const std::string& line) {
  BodyReader in(line);
  std::vector<std::string> words;
  std::string w;
  while (in.next(&w) == BodyReader::Token::kOk) words.push_back(w);
  if (words.empty()) return;
  std::string err = edit(words);
  say(err.empty() ? "done " + words[0] : "error " + err);
}

bool KrvEdit::handleMessage(int number, int sender, std::string_view body) {
  if (messageClass(number) != MessageClass::kRequest) return false;
  if (holding_ && held_.size() < 1000) {
    held_.push_back({number, sender, std::string(body)});
    say("held " + std::to_string(number));
    return true;
  }
  BrokerConnection& conn = *BrokerConnection::instance();
  BodyReader in(body);
  long long asked = 0;
  bool mine = in.readInt(&asked) && asked == buffer() && loaded_;
  auto answer = [&](const BodyWriter& w) {
    conn.reply(sender, number, "0 " + w.str());
    return true;
  };
  switch (number) {
    case kSESHOW:
    case kSESHOWOBJECT:
      say("shown " + std::string(body));
      return answer(BodyWriter());
    case kSESHOWENDPOINTANCHOR:
      if (!mine) return conn.errorReply(sender, number, "Unknown buffer id"), true;
      say("anchor " + std::string(body));
      return answer(BodyWriter());
    case kSESAVE: {
      if (!mine) return conn.errorReply(sender, number, "Unknown buffer id"), true;
      std::string err = save("");
      if (!err.empty()) return conn.errorReply(sender, number, err), true;
      say("saved " + doc_.file);
      return answer(BodyWriter());
    }
    case kSEISDIAGRAMDIRTY:
      if (!mine) return conn.errorReply(sender, number, "Unknown buffer id"), true;
      return answer(BodyWriter().add(doc_.dirty ? 1 : 0));
    case kSEGETDIAGRAMINFO:
      if (!mine) return conn.errorReply(sender, number, "Unknown buffer id"), true;
      return answer(
          BodyWriter().add(doc_.type).add(doc_.name).add(doc_.heading).addList(doc_.pages));
    case kSEGETENDPOINTS:
      if (!mine) return conn.errorReply(sender, number, "Unknown buffer id"), true;
      return answer(BodyWriter().addList(doc_.endpoints));
    case kEditorPrintRequest: {
      std::string job, err;
      BodyReader jobIn(body);
      if (jobIn.next(&job) != BodyReader::Token::kOk)
        return conn.errorReply(sender, number, "Bad parameters"), true;
      std::vector<std::string> pages;
      if (!loaded_ || !printForJob(doc_, job, &pages, &err))
        return conn.errorReply(sender, number, loaded_ ? err : "no document loaded"), true;
      say("printed " + doc_.file + " " + std::to_string(pages.size()));
      BodyWriter w;
      w.add(static_cast<long long>(pages.size()));
      for (const std::string& p : pages) w.add(p);
      return answer(w);
    }
    case kSEUNLOAD:
      if (!mine) return conn.errorReply(sender, number, "Unknown buffer id"), true;
      answer(BodyWriter());
      unload();
      quitRequest(2);
      return true;
    default:
      return false;
  }
}

}  // namespace
}  // namespace krv

int main(int argc, char** argv) {
  krv::KrvEdit app;
  std::vector<char*> frameworkArgs{argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--type" || a == "-type") && i + 1 < argc) {
      app.kind_ = krv::editorKindByWord(argv[++i]);
    } else if ((a == "--load" || a == "-load") && i + 1 < argc) {
      app.path_ = argv[++i];
    } else if (a == "--serve") {
      app.serve_ = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(krv::kUsage, stdout);
      return 0;
    } else if (!a.starts_with("-") && app.path_.empty()) {
      app.path_ = a;  // the start text the broker passes on
    } else {
      frameworkArgs.push_back(argv[i]);
    }
  }
  if (!app.kind_ || app.path_.empty()) {
    std::fputs(krv::kUsage, stderr);
    return 2;
  }
  krv::installBrokerClient(app);
  krv::KWApp::Start(static_cast<int>(frameworkArgs.size()), frameworkArgs.data());
  return app.exitCode;
}
