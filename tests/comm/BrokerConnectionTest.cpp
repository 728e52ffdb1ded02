// The framework's dispatch: locks, refusals, deferral during a call, the end of a call, the
// check timer and the proxies' bookkeeping. The far end of a socket pair plays the broker.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "app/KWApp.h"
#include "comm/BrokerConnection.h"
#include "comm/KWTool.h"
#include "comm/MessageCatalog.h"
#include "comm/MessageHeader.h"
#include "comm/RequestTable.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

// The id this test's client adopts; deliver() addresses every frame to it as the receiver, and the
// expected replies go out from it.
constexpr int kOwnId = 50;

// A console application that records each message the connection hands to it, so tests can check
// what was dispatched and when.
class TestApp final : public KWConsoleApplication {
 public:
  std::string toolName() const override { return "Trellisor"; }
  int start(int, char**) override { return 0; }
  // Each message is kept as "number sender body", which tests compare with exact strings. The
  // return is true only for numbers whose class is a notification.
  bool handleMessage(int number, int sender, std::string_view body) override {
    handled.push_back(std::to_string(number) + " " + std::to_string(sender) + " " +
                      std::string(body));
    return messageClass(number) == MessageClass::kNotification;
  }
  // Log lines are kept with a trailing newline, so tests can search for a whole line or compare
  // the full log.
  void outputLogLine(std::string_view line) override { log += std::string(line) + "\n"; }
  std::vector<std::string> handled;
  std::string log;
};

// Joins the connection to one end of a Unix socket pair; the test writes and reads the other end
// (far_) as the broker would.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::array<int, 2> fds{};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds.data()), 0);
    client_.adopt(fds[0], kOwnId);
    far_ = fds[1];
    // The link goes in before the connected check, which asks the application about this same
    // connection.
    app_.setBrokerLink(&conn_);
    app_.setDebugLog(&debug_);
    ASSERT_TRUE(app_.viroDezaduConnected());
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so conn_ goes before app_; clearing the link first
    // keeps app_ from holding a pointer to it.
    app_.setBrokerLink(nullptr);
    ::close(far_);
  }
  // Writes one message as the broker would deliver it.
  void deliver(std::uint32_t number, std::uint32_t sender, std::string_view text) {
    // The body always ends with a NUL that counts in the header's length: an empty text is sent
    // with length 1.
    std::string body(text);
    body.push_back('\0');
    std::array<std::uint8_t, kHeaderSize> h{};
    // The fields are the message number, the body length with its NUL, the sender, this client as
    // receiver, and 0.
    encodeHeader(MessageHeader{number, static_cast<std::uint32_t>(body.size()), sender, kOwnId, 0},
                 h);
    std::string frame(reinterpret_cast<char*>(h.data()), h.size());
    frame += body;
    // A single write must carry the whole frame, or the connection would read a torn message.
    ASSERT_EQ(::write(far_, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  }
  // Delivers and dispatches one message.
  void dispatchFrom(std::uint32_t number, std::uint32_t sender, std::string_view text) {
    deliver(number, sender, text);
    // onReadable reads the frame just written from the socket and dispatches it before returning.
    conn_.onReadable();
  }
  // The next message we sent, as "number receiver body".
  std::string sent() {
    std::array<std::uint8_t, kHeaderSize> h{};
    // MSG_DONTWAIT makes an empty socket return "(none)" at once instead of blocking the test.
    if (::recv(far_, h.data(), h.size(), MSG_DONTWAIT) != static_cast<ssize_t>(h.size()))
      return "(none)";
    MessageHeader m = decodeHeader(h);
    std::string body(m.length, '\0');
    // Once a header has arrived the body read blocks; a short read is reported as "(torn)".
    if (m.length && ::recv(far_, body.data(), m.length, 0) != static_cast<ssize_t>(m.length))
      return "(torn)";
    return std::to_string(m.message) + " " + std::to_string(m.receiver) + " " +
           std::string(bodyText(body));
  }

  // With one argument the variable is unset, which rpcTimeoutSeconds treats as no limit (see
  // RpcTimeout below). Calls here then end only on what the test delivers.
  test::EnvVar noTimeout_{"krv_rpctimeout"};
  TestApp app_;
  ViroDezaduClient client_;
  // Declared after app_ and client_, which it takes by reference, so both exist before it is
  // built.
  BrokerConnection conn_{app_, client_};
  KWStringOutputStream debug_;
  int far_ = -1;
};

// Tool 101's start notice registers it; the lock log then calls it Extern. A reply's number is the
// request's plus 100, with status 0 for success, 1 for locked or busy, and 2 for failure.
TEST_F(Dispatch, FrameworkAnswersAndLocks) {
  dispatchFrom(kSESTARTNOTIFY, 101, "2000 /bin/krvmsg ");
  struct Step {
    std::uint32_t number, sender;
    std::string reply;
  } steps[] = {
      {3165, 102, "3265 102 0 Trellisor \"6.3.0.0 15476 if1\" "},
      {5141, 102, "5241 102 2 \"Trellisor - Service not supported\" "},
      {kSELOCK, 101, "3202 101 0 "},
      {kSEUNLOCK, 102, "3203 102 2 \"Not locked by this application\" "},
      {kSELOCK, 102, "3202 102 2 \"Already locked by Extern\" "},
      {3165, 102, "3265 102 1 \"Locked by Extern\" "},
      {5141, 101, "5241 101 2 \"Trellisor - Service not supported\" "},
      {kSEUNLOCK, 101, "3203 101 0 "},
      {3165, 102, "3265 102 0 Trellisor \"6.3.0.0 15476 if1\" "},
  };
  // Each step dispatches one request and checks the single reply it produced.
  for (const Step& s : steps) {
    dispatchFrom(s.number, s.sender, "");
    EXPECT_EQ(sent(), s.reply) << s.number << " from " << s.sender;
  }
  EXPECT_FALSE(app_.busy());
  EXPECT_EQ(app_.log, "#Trellisor# Now locked by Extern\n#Trellisor# Now unlocked by Extern\n");
  // 5205 is itself a reply number, so a reply to it would be 5305; reply() refuses it, returns
  // false and logs the number.
  EXPECT_FALSE(conn_.reply(102, 5205, "0 "));
  EXPECT_NE(app_.log.find("Programming error: illegal reply: 5305"), std::string::npos);
}

// The stop notice's body names tool 101, the lock holder, so the lock is dropped without any
// unlock request.
TEST_F(Dispatch, LockOfAToolThatLeavesIsReleased) {
  dispatchFrom(kSELOCK, 101, "");
  EXPECT_EQ(sent(), "3202 101 0 ");
  dispatchFrom(kSESTOPNOTIFY, 101, "2000 101 ");
  EXPECT_FALSE(app_.busy());
  EXPECT_EQ(conn_.lockOwner(), 0);
}

// The three messages wait on the socket before the call: a notification, a request, and 77's reply
// (5105 + 100).
TEST_F(Dispatch, DuringACallNotificationsWaitAndRequestsAreRefused) {
  deliver(4001, 102, "7 file.ssy ");
  deliver(5108, 102, "1 ");
  deliver(5205, 77, "0 done ");
  // While waiting for 77's reply the call reads all three: the notification is held, the request
  // is refused, and the reply ends the call.
  CallResult r = conn_.call(77, 5105, "sys.krv 0 ", "SDL Editor");
  EXPECT_EQ(sent(), "5105 77 sys.krv 0 ");
  ASSERT_TRUE(r.delivered);
  EXPECT_EQ(r.reply.status, ReplyStatus::kSuccess);
  EXPECT_EQ(r.reply.tokens, std::vector<std::string>{"done"});
  // The request 5108 gets its refusal 5208 only after the outgoing 5105, with status 1 and the
  // busy reason.
  EXPECT_EQ(sent(), "5208 102 1 \"Trellisor is busy invoking RPC\" ");
  EXPECT_TRUE(app_.handled.empty());
  // The held notification reaches the application only when offered after the call.
  conn_.offerDeferred();
  EXPECT_EQ(app_.handled, std::vector<std::string>{"4001 102 7 file.ssy "});
}

// Each case puts one message on the socket that ends the next call to 77 with delivered false and
// the given text.
TEST_F(Dispatch, CallsEndWithoutAReply) {
  SDLEditorTool editor;
  editor.setId(77);
  struct Case {
    std::uint32_t number, sender;
    std::string body;
    std::string text;
  } cases[] = {
      {kSERPCCANCELNOTIFY, 77, "", "RPC was terminated by SERPCCANCELNOTIFY"},
      {kSEOPFAILED, 0, "5105\n0\n1009\n77\nVirodezadu has no such client pid",
       "Virodezadu has no such client pid"},
      {kSEOPFAILED, 0, "5105\n0\n4242\n77\n", " Vantril error code: 4242"},
      {kSESTOPNOTIFY, 77, "6000 77 ", "SDL Editor terminated before serving RPC"},
  };
  // The SEOPFAILED bodies are newline-separated fields naming the failed 5105 and client 77. When
  // the last field is empty, the text is built from the code, e.g. 4242 gives " Vantril error
  // code: 4242".
  for (const Case& c : cases) {
    deliver(c.number, c.sender, c.body);
    CallResult r = conn_.call(77, 5105, "", "SDL Editor");
    EXPECT_FALSE(r.delivered) << c.number;
    EXPECT_EQ(r.reply.text, c.text) << c.number;
    // Drains the 5105 this call sent, so the next case starts with an empty socket.
    sent();
  }
  // After these ends, the editor proxy that had id 77 holds 0.
  EXPECT_EQ(editor.id(), 0);
  // A body that does not split into the expected fields is logged and ignored.
  dispatchFrom(kSEOPFAILED, 0, "garbage");
  EXPECT_NE(app_.log.find("SEOPFAILED: Invalid virodezadu message"), std::string::npos);
}

// Each expire() stands for one 5-second step against a 12-second limit. Steps at 5 s and 10 s send
// SECHECKALIVE (1006) to the receiver; the step at 15 s passes 12 s, so it sends nothing and ends
// the call with the timeout text.
TEST_F(Dispatch, CheckTimerProbesThenEndsTheCall) {
  PendingCall call;
  call.receiver = 77;
  RPCCheckTimer timer(conn_, call, 12, "SDL Editor");
  EXPECT_TRUE(timer.expire());  // 5 s
  EXPECT_EQ(sent(), "1006 77 ");
  EXPECT_TRUE(timer.expire());  // 10 s
  EXPECT_EQ(sent(), "1006 77 ");
  EXPECT_TRUE(timer.expire());  // 15 s: over
  EXPECT_EQ(sent(), "(none)");
  EXPECT_TRUE(call.done);
  EXPECT_EQ(call.result.reply.text,
            "RPC Timed out after 12 seconds:\nSDL Editor not responding.\n(You may wish to set the "
            "krv_rpctimeout environment\n variable to 0 to disable RPC timeouts)");
  EXPECT_NE(debug_.str().find("Sending SECHECKALIVE"), std::string::npos);

  PendingCall quiet;
  quiet.receiver = 77;
  // With no timeout a step sends no probe, and the call stays open.
  RPCCheckTimer noLimit(conn_, quiet, RPCCheckTimer::kNoTimeout, "SDL Editor");
  EXPECT_TRUE(noLimit.expire());
  EXPECT_EQ(sent(), "(none)");
  EXPECT_FALSE(quiet.done);
}

// An unset, empty, zero or non-numeric value all give 32000, which this test treats as no limit;
// only a positive number, e.g. "7", is used as given.
TEST(RpcTimeout, ZeroOrAbsentMeansNoLimit) {
  struct Case {
    const char* value;
    int seconds;
  } cases[] = {{nullptr, 32000}, {"0", 32000}, {"", 32000}, {"7", 7}, {"abc", 32000}};
  for (const Case& c : cases) {
    test::EnvVar timeout =
        c.value ? test::EnvVar("krv_rpctimeout", c.value) : test::EnvVar("krv_rpctimeout");
    EXPECT_EQ(BrokerConnection::rpcTimeoutSeconds(), c.seconds) << (c.value ? c.value : "(unset)");
  }
}

// start() sends SESTART (1101) to the broker, id 0; the reply then decides the proxy's id. The id
// is set only for status 0 with a numeric second token.
TEST_F(Dispatch, ProxyStartAndPidReplies) {
  struct Case {
    std::string reply;
    int id;
    std::string log;
  } cases[] = {
      {"0 4321 ", 4321, "SESTART reply arrived [0 4321 ]"},
      {"", 0, "SESTART ERROR - empty reply"},
      {"0 abc ", 0, "SESTART reply arrived [0 abc ]. SESTART ERROR - bogus pId"},
      {"2 \"no\" ", 0, "SESTART reply arrived [2 \"no\" ]. SESTART ERROR - Tool failed"},
  };
  for (const Case& c : cases) {
    SDLEditorTool editor;
    debug_.clear();
    // The body sent is "6000" and then the start arguments, as the expected frame shows.
    ASSERT_TRUE(editor.start("-nographics"));
    EXPECT_EQ(sent(), "1101 0 6000 -nographics ");
    EXPECT_TRUE(editor.starting());
    dispatchFrom(kSESTART + kReplyOffset, 0, c.reply);
    EXPECT_EQ(editor.id(), c.id) << c.reply;
    EXPECT_NE(debug_.str().find(c.log + "\n"), std::string::npos) << debug_.str();
  }
  SDLEditorTool editor;
  std::string err;
  // The reply is already on the socket before startWithArgument, which reads it before returning.
  // The argument goes out quoted as a single token.
  deliver(kSESTARTARG + kReplyOffset, 0, "0 4444 ");
  EXPECT_TRUE(editor.startWithArgument("-nographics a.ssy", &err)) << err;
  EXPECT_EQ(sent(), "1109 0 6000 \"-nographics a.ssy\" ");
  EXPECT_EQ(editor.id(), 4444);
  // Status 2 makes startWithArgument fail, and err gets the quoted text without its quotes.
  deliver(kSESTARTARG + kReplyOffset, 0,
          "2 \"Max instances of tool according to virodezadu configuration\" ");
  EXPECT_FALSE(editor.startWithArgument("x", &err));
  EXPECT_EQ(err, "Max instances of tool according to virodezadu configuration");
  // Drains the 1109 of the failed start.
  sent();
  // The reply reads as status, then count, then pids: a count of 2 fails as multiple instances and
  // leaves the proxy not running.
  deliver(kSEGETTOOLPID + kReplyOffset, 0, "0 2 11 12 ");
  EXPECT_FALSE(editor.getToolPid(&err));
  EXPECT_EQ(err, "multiple instances");
  EXPECT_FALSE(editor.running());
  // A count of 1 makes the single pid, 11, the proxy's id.
  deliver(kSEGETTOOLPID + kReplyOffset, 0, "0 1 11 ");
  EXPECT_TRUE(editor.getToolPid(&err));
  EXPECT_EQ(editor.id(), 11);
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// What arrives on the socket, and what receive makes of it.
TEST(ClientFraming, SkipsOversizedAndRefusesTornMessages) {
  // The header's length is given apart from the bytes that follow, so a case can announce more or
  // less than it sends.
  auto frame = [](std::uint32_t length, std::string_view body) {
    std::array<std::uint8_t, kHeaderSize> h{};
    encodeHeader(MessageHeader{3001, length, 9, 0, 0}, h);
    return std::string(reinterpret_cast<char*>(h.data()), h.size()) + std::string(body);
  };
  // The limit defaults to kDefaultMaxMessageLength; the cases with 8 make a 9-byte body oversized.
  struct Case {
    std::string bytes;
    int result;
    StatusCode error;
    bool connected;
    std::uint32_t limit = kDefaultMaxMessageLength;
  } cases[] = {
      {frame(4, "abc") + "d", 0, 0, true},
      // Too long: skipped without ending the connection; the next message is read.
      {frame(9, "123456789") + frame(4, "abcd"), 0, 0, true, 8},
      {frame(9, "123456789") + frame(9, "123456789") + frame(4, "abcd"), 0, 0, true, 8},
      {frame(9, "1234"), -1, 1003, false, 8},  // went away while being skipped
      {frame(kDefaultMaxMessageLength + 1, ""), -1, 1003, false},
      {frame(10, "abc"), -1, 1003, false},  // the sender went away half way
      {"\x00\x00", -1, 1003, false},
  };
  // Every case writes all its bytes at once and then closes the sending end.
  for (const Case& c : cases) {
    std::array<int, 2> fds{};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds.data()), 0);
    ASSERT_EQ(::write(fds[1], c.bytes.data(), c.bytes.size()),
              static_cast<ssize_t>(c.bytes.size()));
    ::close(fds[1]);
    ViroDezaduClient client;
    client.adopt(fds[0], 1);
    client.setMaxMessageLength(c.limit);
    Message m;
    // A result of 0 means "abcd" from sender 9 was read. In the second case that takes skipping
    // one 9-byte body; in the third, two of them. A result of -1 comes with error 1003 and a lost
    // connection.
    EXPECT_EQ(client.receive(1000, &m), c.result) << c.bytes.size();
    if (c.result < 0) {
      EXPECT_EQ(client.lastError(), c.error) << c.bytes.size();
    } else {
      EXPECT_EQ(m.body, "abcd");
      EXPECT_EQ(m.sender, 9u);
    }
    EXPECT_EQ(client.connected(), c.connected);
  }
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// Requests served from the table: one reply each, the handler's; unknown numbers refused.
TEST_F(Dispatch, TableEntriesAnswerEachRequestOnce) {
  // The second field of each entry is true for entries the busy tests below serve while busy.
  int calls = 0;
  conn_.requests().add({5139, true, [&](const ServiceRequest& r) {
                          ++calls;
                          ParameterReader in(r.body);
                          bool full = false;
                          // One bool and nothing after it: a missing value becomes the "Bad
                          // parameters" reply that names the reader's error. A body of "0" without
                          // a trailing space still reads.
                          if (!in.readBool(&full) || !in.end(1)) return in.badParameters();
                          return ServiceReply::ok().add(full ? "/d/demo.krv" : "demo.krv");
                        }});
  conn_.requests().add({5117, false, [&](const ServiceRequest&) {
                          ++calls;
                          // A handler that replaces its own entry still answers this request.
                          conn_.requests().remove(5117);
                          return ServiceReply::ok();
                        }});
  struct Step {
    std::uint32_t number;
    std::string body;
    std::string reply;
  } steps[] = {
      {5139, "1 ", "5239 102 0 /d/demo.krv "},
      {5139, "0", "5239 102 0 demo.krv "},
      {5139, "", "5239 102 2 \"Bad parameters\nmissing <bool> parameter\" "},
      {5117, "", "5217 102 0 "},
      {5117, "", "5217 102 2 \"Trellisor - Service not supported\" "},
  };
  // Every request here comes from tool 102.
  for (const Step& s : steps) {
    dispatchFrom(s.number, 102, s.body);
    EXPECT_EQ(sent(), s.reply) << s.number << " " << s.body;
    // A second read must find nothing: no request is answered twice.
    EXPECT_EQ(sent(), "(none)") << s.number << " was answered twice";
  }
  // Counts three runs of 5139 (the bad-parameter one included) and the first 5117.
  EXPECT_EQ(calls, 4);
}

// While busy, what the table allows is served at once; the rest waits for the end of the busy
// state, unless another tool locks Trellisor meanwhile: then it is refused at once.
TEST_F(Dispatch, BusyDefersWhatTheTableDoesNotAllow) {
  // Tool 103 is registered so it can lock later in this test.
  dispatchFrom(kSESTARTNOTIFY, 103, "2000 /bin/krvmsg ");
  conn_.requests().add(
      {5139, true, [](const ServiceRequest&) { return ServiceReply::ok().add("demo.krv"); }});
  // The timer fires inside waitModal's loop, so both requests arrive while the dialog keeps the
  // application busy.
  KWFunctionTimer arrive([&] {
    deliver(3165, 102, "");
    deliver(5139, 102, "0 ");
  });
  arrive.start(0);
  std::vector<std::string> during;
  // The wait ends at the first reply seen; 5139 is allowed while busy and is answered inside the
  // dialog.
  EXPECT_TRUE(app_.waitModal("dialog", [&] {
    std::string s = sent();
    if (s != "(none)") during.push_back(s);
    return !during.empty();
  }));
  // 3165 is not allowed while busy, so it is held and gets no reply during the dialog.
  EXPECT_EQ(during, std::vector<std::string>{"5239 102 0 demo.krv "});
  EXPECT_FALSE(app_.busy());
  EXPECT_EQ(sent(), "(none)");
  // The next served item offers the deferred request.
  KWFunctionTimer later([] {});
  later.start(0);
  ASSERT_TRUE(app_.loop().runUntil([&] { return !later.running(); }));
  EXPECT_EQ(sent(), "3265 102 0 Trellisor \"6.3.0.0 15476 if1\" ");

  // The scope keeps the application busy for the rest of the test, so this 3165 waits.
  BusyScope busy(app_, "dialog");
  dispatchFrom(3165, 102, "");
  EXPECT_EQ(sent(), "(none)");
  // A lock by another tool refuses what waits at once: the lock reply goes first, then 102's
  // refusal with status 1.
  dispatchFrom(kSELOCK, 103, "");
  EXPECT_EQ(sent(), "3202 103 0 ");
  EXPECT_EQ(sent(), "3265 102 1 \"Locked by Extern\" ");
  dispatchFrom(kSEUNLOCK, 103, "");
  EXPECT_EQ(sent(), "3203 103 0 ");
}

// Each layout letter reads one value, and results are ignored. end() then gets the count read;
// error() keeps the first failure, as the empty-body cases show, and is empty when all went well.
TEST(Parameters, ReadingFailuresNameTheProblem) {
  struct Case {
    std::string body;
    std::string layout;  // i int, u unsigned, b bool, s string
    std::string error;
  } cases[] = {
      {"", "i", "Missing <integer> parameter"},
      {"x1", "i", "Incorrect <integer> parameter"},
      {"", "u", "missing <unsigned> parameter"},
      {"1.5", "u", "illegal <unsigned> parameter"},
      {"-3", "u", "negative <unsigned> parameter"},
      {"", "b", "missing <bool> parameter"},
      {"2", "b", "illegal <boolean> parameter (must be 0 or 1)"},
      {"", "s", "missing <string> parameter"},
      {"\"open", "s", "Unterminated <string> parameter"},
      {"\"demo.krv\\0.ssy\"", "s", "NUL byte in <string> parameter"},
      {"\"demo\\\\0\"", "s", ""},
      {"1 a 1 7 extra", "isbu", "Too many arguments (expected 4)"},
      {"-1 \"a b\" 0 7", "isbu", ""},
  };
  for (const Case& c : cases) {
    ParameterReader in(c.body);
    for (char t : c.layout) {
      long long i = 0;
      unsigned long long u = 0;
      bool b = false;
      std::string s;
      if (t == 'i') (void)in.readInt(&i);
      if (t == 'u') (void)in.readUnsigned(&u);
      if (t == 'b') (void)in.readBool(&b);
      if (t == 's') (void)in.readString(&s);
    }
    (void)in.end(static_cast<int>(c.layout.size()));
    EXPECT_EQ(in.error(), c.error) << c.body;
    std::string text = c.error.empty() ? "Bad parameters" : "Bad parameters\n" + c.error;
    // The failure body is "Bad parameters", then a newline and the reader's error when there is
    // one. "\\0" inside quotes is refused as NUL, while an escaped backslash followed by 0 is
    // accepted.
    EXPECT_EQ(in.badParameters().body(), replyBody(ReplyStatus::kFailure, text)) << c.body;
  }
  // Quotes keep the space inside one string value, and 1 reads as true.
  ParameterReader good("-1 \"a b\" 1 7");
  long long i = 0;
  std::string s;
  bool b = false;
  unsigned long long u = 0;
  ASSERT_TRUE(good.readInt(&i) && good.readString(&s) && good.readBool(&b) &&
              good.readUnsigned(&u) && good.end(4));
  EXPECT_EQ(i, -1);
  EXPECT_EQ(s, "a b");
  EXPECT_TRUE(b);
  EXPECT_EQ(u, 7u);
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// While a call waits, what the table allows while busy is answered; the rest is refused.
TEST_F(Dispatch, ACallKeepsTheApplicationBusyUntilItsReply) {
  // 5117 is allowed while busy here, unlike the table test above.
  conn_.requests().add({5117, true, [](const ServiceRequest&) { return ServiceReply::ok(); }});
  std::string during;
  // Runs inside the call's wait: it records the busy reason, then sends an allowed request, a
  // refused one, and finally 77's reply, which ends the call.
  KWFunctionTimer answer([&] {
    during = app_.busy() ? app_.busyStack().back().reason : "not busy";
    deliver(5117, 102, "");
    deliver(3165, 102, "");
    deliver(5205, 77, "0 ");
  });
  answer.start(0);
  CallResult r = conn_.call(77, 5105, "", "SDL Editor");
  EXPECT_TRUE(r.delivered);
  EXPECT_EQ(during, "invoking RPC");
  EXPECT_FALSE(app_.busy());
  EXPECT_EQ(sent(), "5105 77 ");
  EXPECT_EQ(sent(), "5217 102 0 ");
  // The refusal names the busy reason pushed by the call.
  EXPECT_EQ(sent(), "3265 102 1 \"Trellisor is busy invoking RPC\" ");
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// While another tool holds the lock, what waits for the unlock is bounded: the oldest
// notifications give way, with one log line when dropping starts and a count afterwards.
TEST_F(Dispatch, DeferredNotificationsAreBounded) {
  // Tool 101 holds the lock, so 102's notifications are deferred until the unlock.
  dispatchFrom(kSESTARTNOTIFY, 101, "2000 /bin/krvmsg ");
  dispatchFrom(kSELOCK, 101, "");
  EXPECT_EQ(sent(), "3202 101 0 ");
  // Two more than the bound: notifications 0 and 1 are dropped, and 2 is the oldest kept.
  const std::size_t total = BrokerConnection::kMaxDeferredMessages + 2;
  for (std::size_t i = 0; i < total; ++i) dispatchFrom(4001, 102, std::to_string(i) + " ");
  EXPECT_EQ(sent(), "(none)");
  dispatchFrom(kSEUNLOCK, 101, "");
  EXPECT_EQ(sent(), "3203 101 0 ");
  std::vector<std::string> notes;
  for (const std::string& h : app_.handled)
    if (h.starts_with("4001 ")) notes.push_back(h);
  ASSERT_EQ(notes.size(), BrokerConnection::kMaxDeferredMessages);
  EXPECT_EQ(notes.front(), "4001 102 2 ");
  EXPECT_EQ(notes.back(), "4001 102 " + std::to_string(total - 1) + " ");
  // The first line is logged once, when dropping starts; the count follows after the queue drains.
  EXPECT_NE(app_.log.find("Deferred queue full (4096 messages or 33554432 bytes): dropping the "
                          "oldest notifications, the first 4001 from "),
            std::string::npos)
      << app_.log;
  EXPECT_NE(app_.log.find("2 deferred notifications were dropped while the queue was full"),
            std::string::npos)
      << app_.log;

  // Large bodies reach the byte bound first.
  dispatchFrom(kSELOCK, 101, "");
  EXPECT_EQ(sent(), "3202 101 0 ");
  app_.handled.clear();
  // Each deferred body counts its size plus the NUL. With the 33554432-byte bound named in the
  // log, fit is 33554432 / 65537 = 511, so the 514 delivered lose 3, long before the 4096-message
  // bound.
  const std::string big(64 * 1024, 'x');
  const std::size_t fit = BrokerConnection::kMaxDeferredBytes / (big.size() + 1);
  for (std::size_t i = 0; i < fit + 3; ++i) {
    deliver(4002, 102, big);
    conn_.onReadable();
  }
  dispatchFrom(kSEUNLOCK, 101, "");
  EXPECT_EQ(sent(), "3203 101 0 ");
  std::size_t bigNotes = 0;
  for (const std::string& h : app_.handled) bigNotes += h.starts_with("4002 ");
  EXPECT_EQ(bigNotes, fit);
  EXPECT_NE(app_.log.find("3 deferred notifications were dropped"), std::string::npos);
}

// Requests that must wait while the application is busy are refused as busy once the queue is
// full, never queued beyond it.
TEST_F(Dispatch, RequestsBeyondTheDeferredBoundAreRefusedAsBusy) {
  // The busy scope holds every 3165 until the queue holds the bound's number of messages.
  BusyScope busy(app_, "dialog");
  for (std::size_t i = 0; i < BrokerConnection::kMaxDeferredMessages; ++i)
    dispatchFrom(3165, 102, "");
  EXPECT_EQ(sent(), "(none)");
  // One past the bound is refused at once with status 1 and the plain busy text, not queued.
  dispatchFrom(3165, 102, "");
  EXPECT_EQ(sent(), "3265 102 1 \"Trellisor is busy\" ");
  // 5139 has no table entry in this test, yet it is refused as busy rather than as unsupported.
  dispatchFrom(5139, 103, "0 ");
  EXPECT_EQ(sent(), "5239 103 1 \"Trellisor is busy\" ");
  EXPECT_NE(app_.log.find("Deferred queue full: request 3165 from "), std::string::npos);
  // What waits is answered later; the test ends before the loop would offer it.
  app_.setBrokerLink(nullptr);
}

}  // namespace
}  // namespace krv
