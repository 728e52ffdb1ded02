// The request handlers on a system without a file and on a modified one: what a peer gets back,
// and that SESTOP does not drop unsaved changes of a Trellisor nobody can ask.
#include <gtest/gtest.h>

#include "app/KWApp.h"
#include "comm/MessageCatalog.h"
#include "comm/RequestTable.h"
#include "project/CurrentSystem.h"
#include "project/requests/OptionsRequests.h"
#include "project/requests/SystemRequests.h"

namespace krv {
namespace {

// A console application whose run loop and status the headless stop handler can change, so the
// test can read both afterwards.
class HeadlessApp final : public KWConsoleApplication {
 public:
  std::string toolName() const override { return "Trellisor"; }
  int start(int, char**) override { return 1; }
};

// Looks up the handler for number and calls it with the request and body, returning the reply
// body. A number with no entry yields "(not served)", so a case can show a request was not
// installed.
std::string serve(const ServiceRequestTable& table, long number, std::string_view body) {
  const RequestEntry* entry = table.find(static_cast<int>(number));
  if (!entry) return "(not served)";
  return entry->handler(ServiceRequest{static_cast<int>(number), 7, body}).body();
}

TEST(Requests, ASystemWithoutAFileAnswersEmpty) {
  CurrentSystem current;
  ServiceRequestTable table;
  installSystemRequests(table, current);
  installOptionsRequests(table, current);
  struct Case {
    long number;
    std::string body;
    std::string reply;
  } cases[] = {
      {kSEGETSYSTEMFILENAME, "1", "0 \"\" "},
      {kSEGETSYSTEMFILENAME, "0", "0 \"\" "},
      {kSELISTSYSTEMFILES, "", "0 0 "},
      {kSELISTMSC, "", "0 \"\" "},
      {kSEISAVAILABLE, "", "0 "},
      {kSESTOP, "", "(not served)"},
  };
  for (const Case& c : cases) EXPECT_EQ(serve(table, c.number, c.body), c.reply) << c.number;
  // These requests only read state, and each of them is answered even while the application is
  // busy.
  for (long number : {kSEISAVAILABLE, kSELISTSYSTEMFILES, kSELISTMSC, kSEGETSYSTEMFILENAME,
                      kSEGETTEOPTIONS, kSEGETINDEXOPTIONS, kSEGETDIRECTORY})
    EXPECT_TRUE(table.allowedWhileBusy(static_cast<int>(number))) << number;
}

TEST(Requests, StopWithoutWindowsKeepsUnsavedChanges) {
  HeadlessApp app;
  CurrentSystem current;
  ServiceRequestTable table;
  installHeadlessStop(table, app, current);
  // SESTOP is refused while busy, unlike the read-only requests.
  EXPECT_FALSE(table.allowedWhileBusy(static_cast<int>(kSESTOP)));
  current.setModified(true);
  // A modified system refuses the stop with status 2 and the quoted reason, and the loop does not
  // start quitting.
  EXPECT_EQ(serve(table, kSESTOP, ""), "2 \"Cannot exit, system modified\" ");
  EXPECT_FALSE(app.loop().quitting());
  // An argument is rejected as bad parameters even while the system is modified, so the argument
  // check comes before the unsaved-changes check.
  EXPECT_EQ(serve(table, kSESTOP, "now"), "2 \"Bad parameters\nToo many arguments (expected 0)\" ");
  current.setModified(false);
  // Once the changes are gone, the stop replies 0 and the loop starts quitting.
  EXPECT_EQ(serve(table, kSESTOP, ""), "0 ");
  EXPECT_TRUE(app.loop().quitting());
  EXPECT_EQ(app.status(), 1);
}

}  // namespace
}  // namespace krv
