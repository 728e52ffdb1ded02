#include "links/LinkChecks.h"

#include <gtest/gtest.h>

#include "links/EndpointLineForm.h"
#include "links/TextAnchors.h"

namespace krv {
namespace {

LinkEndpoint endpoint(const std::string& line) {
  LinkEndpoint e;
  std::string err;
  EXPECT_TRUE(parseEndpoint(line, &e, &err)) << line << ": " << err;
  return e;
}

std::vector<std::string> texts(const std::vector<LinkEndpoint*>& endpoints) {
  std::vector<std::string> out;
  for (const LinkEndpoint* e : endpoints) out.push_back(e->text);
  return out;
}

const std::string kNotes = KRV_SOURCE_DIR "/examples/demo/notes.txt";

// The demo's notes hold the anchors 1 and 2; the model knows 1, an anchor 3 that is not there and
// one in a file that is gone.
TEST(LinkChecks, EndpointsAreLookedUpInTheirDocuments) {
  installTextEndpointScanner();
  LinkModel model;
  LinkManager manager(model);
  manager.getOrAddEndpoint(endpoint("(TEXT, " + kNotes + ") \"Ctrl block\" 1"));
  manager.getOrAddEndpoint(endpoint("(TEXT, " + kNotes + ") \"Old note\" 3"));
  manager.getOrAddEndpoint(endpoint("(TEXT, /nowhere/gone.txt) \"Lost\" 1"));
  manager.getOrAddEndpoint(endpoint("(SDL, -b 7, 3) \"Unsaved\" 1"));
  EndpointCheckResult r = checkEndpoints(manager);
  EXPECT_EQ(texts(r.missingInFile), std::vector<std::string>{"Old note"});
  EXPECT_EQ(texts(r.missingFile), std::vector<std::string>{"Lost"});
  ASSERT_EQ(r.unknown.size(), 1u);
  EXPECT_EQ(r.unknown[0].identifier, 2);
  EXPECT_EQ(r.unknown[0].text, "Start-up requirement");
  EXPECT_EQ(r.unknown[0].file, kNotes);
  EXPECT_TRUE(endpointInFile(r.unknown[0]));
}

// Requirements in a text document against symbols of two diagrams.
TEST(LinkChecks, LinkCheckAndEntityMatchBetweenTwoGroups) {
  LinkModel model;
  LinkManager manager(model);
  auto* timer = manager.getOrAddEndpoint(endpoint("(TEXT, /d/req.txt) \"Timer\" 1"));
  auto* reset = manager.getOrAddEndpoint(endpoint("(TEXT, /d/req.txt) \" reset \" 2"));
  manager.getOrAddEndpoint(endpoint("(TEXT, /d/req.txt) \"Logging\" 3"));
  auto* timerSymbol = manager.getOrAddEndpoint(endpoint("(SDL, /d/ctrl.sbk, 4) \"timer\" 1"));
  auto* resetSymbol = manager.getOrAddEndpoint(endpoint("(SDL, /d/io.sbk, 5) \"Reset\" 1"));
  auto* other = manager.getOrAddEndpoint(endpoint("(SDL, /d/other.ssy, 6) \"Logging\" 1"));
  manager.addLink(timerSymbol, timer, "implements", "");
  manager.addLink(reset, other, "mentions", "");
  const std::set<std::string> from{"/d/req.txt"}, to{"/d/ctrl.sbk", "/d/io.sbk"};
  // Timer is linked into the TO group (the link goes the other way round); the others are not.
  EXPECT_EQ(texts(linkCheck(manager, from, to)), (std::vector<std::string>{" reset ", "Logging"}));
  EXPECT_EQ(texts(linkCheck(manager, to, from)), std::vector<std::string>{"Reset"});
  auto pairs = entityMatch(manager, from, to);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first, reset);
  EXPECT_EQ(pairs[0].second, resetSymbol);
  manager.addLink(reset, resetSymbol, "implements", "");
  EXPECT_TRUE(entityMatch(manager, from, to).empty());
  EXPECT_TRUE(linkCheck(manager, std::set<std::string>{}, to).empty());
}

}  // namespace
}  // namespace krv
