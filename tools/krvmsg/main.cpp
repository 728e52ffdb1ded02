// krvmsg: talks to any tool through the broker from a shell. See README.md.
//   krvmsg [options] send RECEIVER MESSAGE [BODY]   exit 0: status 0 or 3, 2: refused or failed,
//                                                   1: not delivered
//   krvmsg [options] broadcast MESSAGE [BODY]
//   krvmsg [options] listen [-n COUNT] [-silent] [-ready] [MESSAGE ...]
//   krvmsg [options] run [-log MESSAGE] COMMAND      a detached command reporting through the
//   broker
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/KWApp.h"
#include "comm/BodyCodec.h"
#include "comm/BrokerConnection.h"
#include "comm/CommandRunner.h"
#include "comm/KWTool.h"
#include "comm/MessageCatalog.h"
#include "comm/ToolTypes.h"

namespace krv {
namespace {

const char kUsage[] =
    "usage: krvmsg [-timeout SECONDS] [-type TOOLTYPE] COMMAND ...\n"
    "  send RECEIVER MESSAGE [BODY]       send a request or notification; prints the reply\n"
    "  broadcast MESSAGE [BODY]           broadcast a notification\n"
    "  listen [-n COUNT] [-silent] [-quiet] [-ready] [MESSAGE ...]\n"
    "                                     print incoming messages: NAME SENDER BODY;\n"
    "                                     -silent never answers requests, -quiet prints only\n"
    "                                     \"received N\" after COUNT messages\n"
    "  run [-log MESSAGE] COMMAND         run COMMAND detached; its output is broadcast\n"
    "  session                            read send/broadcast commands from standard input,\n"
    "                                     one per line, on one connection; prints \"ready ID\"\n"
    "RECEIVER is a tool type name (trellisor, SET_TRELLISOR), a type number or a broker id;\n"
    "MESSAGE is a catalogue name (SELOCK) or a number.\n";

// The process ends with exitCode. fail() and each command set it, and main returns kUsageError
// itself for a command line it rejects.
enum Exit { kOk = 0, kNotDelivered = 1, kRefused = 2, kUsageError = 3 };

class KrvMsg final : public KWConsoleApplication {
 public:
  std::string toolName() const override { return "krvmsg"; }
  int toolType() const override { return type_; }
  bool usesViroDezaduByDefault() const override { return true; }
  // startCommand returns 1 only for listen and session, which keep the event loop running. A
  // command that finished returns 2 when exitCode is kOk and 0 otherwise.
  int start(int, char**) override {
    int r = startCommand();
    // The exit code the framework broadcasts: 2 reads as success.
    return r == 1 ? 1 : (exitCode == kOk ? 2 : 0);
  }
  bool handleMessage(int number, int sender, std::string_view body) override;

  int exitCode = kOk;
  // main replaces this from -type before the framework connects.
  int type_ = kSET_EXTERN;

 private:
  int startCommand();
  int send(const std::vector<std::string>& a);
  int session();
  void sessionLine(const std::string& line);
  int broadcastCmd(const std::vector<std::string>& a);
  int listen(const std::vector<std::string>& a);
  int runDetachedCmd(const std::vector<std::string>& a);
  bool resolveReceiver(const std::string& text, int* id);
  // Always returns 0, so a command can end with "return fail(...)". resolveReceiver appends "&&
  // false" to turn the result into its own false.
  int fail(int code, const std::string& text) {
    std::fprintf(stderr, "krvmsg: %s\n", text.c_str());
    exitCode = code;
    return 0;
  }

  // An empty filter lets every message through. remaining_ counts the messages still to print, and
  // -1 means no limit.
  std::set<long> filter_;
  long remaining_ = -1;
  bool silent_ = false;
  bool quiet_ = false;
  bool listening_ = false;
  std::string receiverName_;
  long received_ = 0;
  std::string pending_;
  LoopHandle input_ = 0;
  bool inputEnded_ = false;
  // This is set while serveLines runs, so input arriving during a nested wait only queues its
  // lines.
  bool servingLine_ = false;
  void serveLines();
};

// A positive number is taken as a broker id unless it is a multiple of 1000 that names a known
// tool type. For example, "19001" addresses id 19001, while "19000" is looked up as a type when it
// is known. A number of 0 or below returns false without setting exitCode, and send turns that
// into a usage error.
bool KrvMsg::resolveReceiver(const std::string& text, int* id) {
  int type = 0;
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (!text.empty() && *end == '\0') {
    if (n <= 0) return false;
    if (n % 1000 != 0 || !toolTypeInfo(static_cast<int>(n))) {
      *id = static_cast<int>(n);
      return true;
    }
    type = static_cast<int>(n);
  } else if (text == "virodezadu" || text == "ViroDezadu") {
    type = kSET_POST;
  } else {
    type = toolTypeFromName(text);
    if (type == 0) return fail(kUsageError, "unknown tool type: " + text) && false;
  }
  // virodezadu itself is addressed as id 0, which send passes straight to the client.
  if (type == kSET_POST) {
    *id = 0;
    return true;
  }
  KWTool proxy(type);
  std::string err;
  // A running tool of the type is looked up for its id. If none is found, the result is "not
  // delivered", not a usage error.
  if (!proxy.getToolPid(&err)) return fail(kNotDelivered, proxy.name() + ": " + err) && false;
  *id = proxy.id();
  receiverName_ = proxy.name();
  return true;
}

int KrvMsg::send(const std::vector<std::string>& a) {
  // The name is cleared so that a session line does not reuse the receiver name from the line
  // before it.
  receiverName_.clear();
  if (a.size() < 2 || a.size() > 3) return fail(kUsageError, "send needs RECEIVER MESSAGE [BODY]");
  long message = messageNumber(a[1]);
  if (message < 0) return fail(kUsageError, "unknown message: " + a[1]);
  int receiver = 0;
  if (!resolveReceiver(a[0], &receiver)) {
    if (exitCode == kOk) exitCode = kUsageError;
    return 0;
  }
  std::string body = a.size() == 3 ? a[2] : std::string();
  BrokerConnection& conn = *BrokerConnection::instance();
  // Notifications get no reply to wait for. Only their delivery decides the exit code, and id 0
  // goes through the raw client with the body put into wire form.
  if (messageClass(message) != MessageClass::kRequest) {
    bool ok = receiver == 0 ? conn.client().send(message, wireBody(body), 0) == 0
                            : conn.sendMessage(receiver, static_cast<int>(message), body);
    exitCode = ok ? kOk : kNotDelivered;
    return 0;
  }
  // Only numeric ids reach this line without a name, so the connection is asked for the tool name
  // used in the call.
  if (receiverName_.empty()) receiverName_ = conn.toolNameOf(receiver);
  CallResult r = conn.call(receiver, static_cast<int>(message), body, receiverName_);
  if (!r.delivered) return fail(kNotDelivered, r.reply.text);
  // The reply is printed as one line. Success gives "0" followed by each token quoted, and a note
  // gives "3" with its text. Any other status prints its number with the quoted text and exits
  // with kRefused (2).
  switch (r.reply.status) {
    case ReplyStatus::kSuccess: {
      std::string out = "0";
      for (const std::string& t : r.reply.tokens) out += " " + quoteString(t);
      std::printf("%s\n", out.c_str());
      exitCode = kOk;
      break;
    }
    case ReplyStatus::kNote:
      std::printf("3 %s\n", quoteString(r.reply.text).c_str());
      exitCode = kOk;
      break;
    default:
      std::printf("%d %s\n", static_cast<int>(r.reply.status),
                  quoteString(r.reply.text, true).c_str());
      exitCode = kRefused;
  }
  std::fflush(stdout);
  return 0;
}

int KrvMsg::broadcastCmd(const std::vector<std::string>& a) {
  if (a.empty() || a.size() > 2) return fail(kUsageError, "broadcast needs MESSAGE [BODY]");
  long message = messageNumber(a[0]);
  if (message < 0) return fail(kUsageError, "unknown message: " + a[0]);
  bool ok = BrokerConnection::instance()->broadcastMessage(static_cast<int>(message),
                                                           a.size() == 2 ? a[1] : "");
  exitCode = ok ? kOk : kNotDelivered;
  return 0;
}

int KrvMsg::listen(const std::vector<std::string>& a) {
  bool ready = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // "-n 3" ends the listener after the third matching message. Any word that is neither an
    // option nor a message name or number makes the whole listen a usage error.
    if (a[i] == "-n" && i + 1 < a.size()) {
      remaining_ = std::strtol(a[++i].c_str(), nullptr, 10);
    } else if (a[i] == "-silent") {
      silent_ = true;
    } else if (a[i] == "-quiet") {
      quiet_ = true;
    } else if (a[i] == "-ready") {
      ready = true;
    } else if (long m = messageNumber(a[i]); m >= 0) {
      filter_.insert(m);
    } else {
      return fail(kUsageError, "unknown message: " + a[i]);
    }
  }
  listening_ = true;
  if (ready) {
    std::printf("ready %d\n", viroDezaduId());
    std::fflush(stdout);
  }
  // "-n 0" ends at once. Otherwise 1 keeps the loop running until the count is reached, or
  // indefinitely without -n.
  return remaining_ == 0 ? 0 : 1;
}

bool KrvMsg::handleMessage(int number, int sender, std::string_view body) {
  bool request = messageClass(number) == MessageClass::kRequest;
  // Before listen has run, every message is left to the framework.
  if (!listening_) return false;
  // Once remaining_ has reached 0, further messages are not counted or printed until the quit
  // takes effect.
  if (remaining_ != 0 && (filter_.empty() || filter_.count(number))) {
    // A message missing from the catalogue is shown by its number.
    const char* name = messageNames().has(number) ? messageNames().name(number) : nullptr;
    std::string shown = name ? name : std::to_string(number);
    ++received_;
    if (!quiet_) {
      std::printf("%s %d %.*s\n", shown.c_str(), sender, static_cast<int>(body.size()),
                  body.data());
      std::fflush(stdout);
    }
    // Only a positive count is decremented, so -1 never reaches 0. Reaching 0 ends the tool
    // through quitRequest(2), the framework's success code; with -quiet, the total is printed
    // first.
    if (remaining_ > 0 && --remaining_ == 0) {
      if (quiet_) std::printf("received %ld\n", received_);
      std::fflush(stdout);
      quitRequest(2);
    }
  }
  // A silent listener stands in for a tool that never answers.
  return request && silent_;
}

// One connection for many commands: a lock taken by one line is still held by the next.
int KrvMsg::session() {
  // "ready ID" tells the driving script that the connection exists before it writes any lines.
  std::printf("ready %d\n", viroDezaduId());
  std::fflush(stdout);
  input_ = loop().addInput(0, [this] {
    char buf[4096];
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n <= 0) {
      // The end of the input ends the session only once every line read has had its reply.
      loop().removeInput(input_);
      inputEnded_ = true;
      // A last line without a newline gets one, so it still runs instead of staying in pending_.
      if (!pending_.empty() && pending_.back() != '\n') pending_.push_back('\n');
    } else {
      pending_.append(buf, static_cast<std::size_t>(n));
    }
    serveLines();
  });
  return 1;
}

void KrvMsg::serveLines() {
  // A send waits for its reply in a nested loop, where more input may arrive: those lines wait
  // for their turn instead of running inside the send before them.
  if (servingLine_) return;
  servingLine_ = true;
  for (std::size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
    std::string line = pending_.substr(0, nl);
    pending_.erase(0, nl + 1);
    sessionLine(line);
  }
  servingLine_ = false;
  // The quit code follows exitCode, which sessionLine resets for each line, so only the last
  // line's result decides it.
  if (inputEnded_) quitRequest(exitCode == kOk ? 2 : 0);
}

void KrvMsg::sessionLine(const std::string& line) {
  BodyReader in(line);
  std::vector<std::string> words;
  std::string w;
  while (in.next(&w) == BodyReader::Token::kOk) words.push_back(w);
  if (words.empty()) return;
  std::string cmd = words[0];
  words.erase(words.begin());
  // The exit code is reset for each line, so "done N" reports this line alone: 0, 1, 2 or 3 as in
  // Exit.
  exitCode = kOk;
  if (cmd == "send")
    send(words);
  else if (cmd == "broadcast")
    broadcastCmd(words);
  else
    fail(kUsageError, "unknown session command: " + cmd);
  std::printf("done %d\n", exitCode);
  std::fflush(stdout);
}

int KrvMsg::runDetachedCmd(const std::vector<std::string>& a) {
  long log = kSESYSTEMLOGNOTIFY;
  std::size_t i = 0;
  // Without -log, output is reported with SESYSTEMLOGNOTIFY. An unknown name after -log gives a
  // negative number, which the check below rejects.
  if (a.size() >= 2 && a[0] == "-log") {
    log = messageNumber(a[1]);
    i = 2;
  }
  // Exactly one word must follow, so a command with arguments must arrive as one quoted argument.
  if (log < 0 || i + 1 != a.size()) return fail(kUsageError, "run needs [-log MESSAGE] COMMAND");
  std::string err;
  if (!runDetached(a[i], static_cast<int>(log), &err)) return fail(kNotDelivered, err);
  return 0;
}

int KrvMsg::startCommand() {
  // The first element of args_, when there is one, is skipped as the program's own name.
  std::vector<std::string> a(args_.begin() + (args_.empty() ? 0 : 1), args_.end());
  // Leading "-timeout S" and "-type T" pairs are consumed here. The timeout is passed on through
  // the krv_rpctimeout environment variable, and -type was already applied by main.
  while (!a.empty() && (a[0] == "-timeout" || a[0] == "-type") && a.size() >= 2) {
    if (a[0] == "-timeout") ::setenv("krv_rpctimeout", a[1].c_str(), 1);
    a.erase(a.begin(), a.begin() + 2);
  }
  if (a.empty()) {
    std::fputs(kUsage, stderr);
    exitCode = kUsageError;
    return 0;
  }
  // Every command needs the broker connection, so a missing one is reported as "not delivered"
  // before the command is parsed.
  if (viroDezaduId() <= 0) return fail(kNotDelivered, "not connected to virodezadu");
  std::string cmd = a[0];
  a.erase(a.begin());
  if (cmd == "send") return send(a);
  if (cmd == "broadcast") return broadcastCmd(a);
  if (cmd == "listen") return listen(a);
  if (cmd == "run") return runDetachedCmd(a);
  if (cmd == "session") return session();
  std::fputs(kUsage, stderr);
  exitCode = kUsageError;
  return 0;
}

}  // namespace
}  // namespace krv

namespace {
// What the command line asks for before anything connects: help, a usage error naming the
// unknown word, or nothing to say (0: go on).
int checkCommandLine(int argc, char** argv) {
  // Only the words up to the first command word are checked; everything after it is left to the
  // command itself.
  static const char* const kCommands[] = {"send", "broadcast", "listen", "run", "session"};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "-help" || a == "--help") {
      std::fputs(krv::kUsage, stdout);
      return 1;
    }
    // An option is skipped together with its value. "-timeout" as the last word has no value, so
    // it falls through and is reported as an unknown option.
    if ((a == "-timeout" || a == "-type") && i + 1 < argc) {
      ++i;
      continue;
    }
    if (std::find(std::begin(kCommands), std::end(kCommands), a) != std::end(kCommands)) return 0;
    std::fprintf(stderr, "krvmsg: unknown %s %s\n", a.starts_with("-") ? "option" : "command",
                 a.c_str());
    std::fputs(krv::kUsage, stderr);
    return 2;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  // Help returns 1, and main exits 0 for it. An unknown word returns 2, and main exits with
  // kUsageError (3).
  if (int said = checkCommandLine(argc, argv)) return said == 1 ? 0 : krv::kUsageError;
  krv::KrvMsg app;
  // The tool type must be known before the framework connects.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) != "-type") continue;
    char* end = nullptr;
    long n = std::strtol(argv[i + 1], &end, 10);
    // The last -type wins. A positive number is used as it stands; anything else is looked up as a
    // tool type name.
    app.type_ = *end == '\0' && n > 0 ? static_cast<int>(n) : krv::toolTypeFromName(argv[i + 1]);
  }
  krv::installBrokerClient(app);
  krv::KWApp::Start(argc, argv);
  return app.exitCode;
}
