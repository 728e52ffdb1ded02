/*
 * Tests scanTextEndpoints, which takes anchor markers out of a text and returns the plain text
 * together with each anchor's identifier, offset into the plain text and enclosed text. Two marker
 * pairs are accepted, and only the end marker of the pair whose begin was found closes an anchor,
 * so the other pair's end marker stays as text. It also reads a text file through
 * readLinkEndpoints after installTextEndpointScanner. In every case here the scan returns true
 * exactly when it writes no message.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "diagram/LinkEndpointListReader.h"
#include "links/TextAnchors.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

// id@offset[text] for each anchor, so all anchors compare as one string.
std::string anchorsOf(const std::vector<TextAnchor>& anchors) {
  std::string out;
  for (const TextAnchor& a : anchors)
    out += std::to_string(a.identifier) + "@" + std::to_string(a.offset) + "[" + a.text + "]";
  return out;
}

TEST(TextAnchors, Scan) {
  // Offsets count in the plain text: after "x <...>old<...> y " is stripped, "new" starts at 8. A
  // bad identifier drops only that anchor but still strips its markers, so "u" sits at 2 in "t-u".
  // An unterminated begin stays in the plain text and earlier anchors are kept.
  struct Case {
    const char* text;
    const char* plain;
    const char* anchors;
    const char* messages;
  } cases[] = {
      {"<KRV_LINK_ENDPOINT_BEGIN 3>abc<KRV_LINK_ENDPOINT_END>", "abc", "3@0[abc]", ""},
      // Both forms in one text; the earlier begin anchor decides the end anchor.
      {"x <KRV_LINK_BEGIN 5>old<KRV_LINK_END> y <KRV_LINK_ENDPOINT_BEGIN -2>new\nline"
       "<KRV_LINK_ENDPOINT_END>.",
       "x old y new\nline.", "5@2[old]-2@8[new\nline]", ""},
      {"<KRV_LINK_BEGIN 1>a<KRV_LINK_ENDPOINT_END><KRV_LINK_END>", "a<KRV_LINK_ENDPOINT_END>",
       "1@0[a<KRV_LINK_ENDPOINT_END>]", ""},
      {"no anchors", "no anchors", "", ""},
      {"a <KRV_LINK_ENDPOINT_BEGIN 4>abc", "a <KRV_LINK_ENDPOINT_BEGIN 4>abc", "",
       "unterminated endpoint (id 4)\n"},
      {"a <KRV_LINK_BEGIN 4 abc", "a <KRV_LINK_BEGIN 4 abc", "", "Could not find endpoint end\n"},
      // A bad identifier drops that endpoint only.
      {"<KRV_LINK_BEGIN x>t<KRV_LINK_END>-<KRV_LINK_BEGIN 2>u<KRV_LINK_END>", "t-u", "2@2[u]",
       "could not parse endpoint id: x\n"},
      {"<KRV_LINK_BEGIN 1>t<KRV_LINK_END><KRV_LINK_BEGIN 2>u", "t<KRV_LINK_BEGIN 2>u", "1@0[t]",
       "unterminated endpoint (id 2)\n"},
  };
  for (const Case& c : cases) {
    KWStringOutputStream messages;
    std::string plain;
    std::vector<TextAnchor> anchors;
    bool clean = scanTextEndpoints(c.text, messages, &plain, &anchors);
    EXPECT_EQ(clean, std::string(c.messages).empty()) << c.text;
    EXPECT_EQ(plain, c.plain) << c.text;
    EXPECT_EQ(anchorsOf(anchors), c.anchors) << c.text;
    EXPECT_EQ(messages.str(), c.messages) << c.text;
  }
}

TEST(TextAnchors, TextDocumentsThroughTheDiagramReaders) {
  test::ScratchDir scratch;
  std::string path = scratch.file("links-text.txt");
  test::writeText(path,
                  "see <KRV_LINK_ENDPOINT_BEGIN 7>here<KRV_LINK_ENDPOINT_END> and "
                  "<KRV_LINK_BEGIN 8>there");
  // Installed before the reader is called on a text file.
  installTextEndpointScanner();
  std::vector<LinkEndpoint> endpoints;
  std::string err;
  // False because anchor 8 has no end, yet anchor 7 is still returned as a connected TEXT endpoint
  // with the file's path and no buffer.
  EXPECT_FALSE(readLinkEndpoints(7, 33, path, &endpoints, &err));
  EXPECT_EQ(err, "unterminated endpoint (id 8)\n");
  ASSERT_EQ(endpoints.size(), 1u);
  const LinkEndpoint& e = endpoints[0];
  EXPECT_EQ(e.type, "TEXT");
  EXPECT_TRUE(e.connected);
  EXPECT_EQ(e.file, path);
  EXPECT_EQ(e.bufferId, -1);
  EXPECT_EQ(e.objectReference, "");
  EXPECT_EQ(e.text, "here");
  EXPECT_EQ(e.identifier, 7);
  std::filesystem::remove(path);
  // Once the file is gone the read fails and the earlier results are cleared.
  EXPECT_FALSE(readLinkEndpoints(7, 33, path, &endpoints, &err));
  EXPECT_TRUE(endpoints.empty());
}

}  // namespace
}  // namespace krv
