/*
 * Strips the endpoint anchors from text documents and collects the endpoints they mark.
 * scanTextEndpoints walks from one begin anchor to the next, whichever of the two forms comes
 * first. It copies the text between anchors, and the marked text itself, into plain. It also
 * records each marked text with its identifier and its offset in plain. readTextEndpoints turns
 * those records into endpoints of one file, and installTextEndpointScanner hands it to the diagram
 * readers.
 */
#include "links/TextAnchors.h"

#include <charconv>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "diagram/LinkEndpointListReader.h"
#include "links/QuotedText.h"

namespace krv {

namespace {

struct AnchorForm {
  std::string_view begin;
  std::string_view end;
};
// The begin strings have no '>' because the identifier follows them, before the '>'.
constexpr AnchorForm kForms[] = {
    {"<KRV_LINK_ENDPOINT_BEGIN", "<KRV_LINK_ENDPOINT_END>"},
    {"<KRV_LINK_BEGIN", "<KRV_LINK_END>"},
};

void report(KWOutputStream& messages, const std::string& text) {
  messages.print(text + "\n", kLogError);
}

}  // namespace

bool scanTextEndpoints(std::string_view text, KWOutputStream& messages, std::string* plain,
                       std::vector<TextAnchor>* anchors) {
  plain->clear();
  plain->reserve(text.size());
  bool clean = true;
  size_t pos = 0;
  // Where each form's next begin anchor lies; searched again only once passed, so that a text
  // holding many anchors of one form is scanned once for the other.
  size_t next[2] = {0, 0};
  bool searched[2] = {false, false};
  while (pos < text.size()) {
    int form = -1;
    for (int f = 0; f < 2; ++f) {
      // A search is repeated only when its last hit lies behind pos. An npos result is kept, since
      // a later search would not find one either.
      if (!searched[f] || (next[f] != std::string_view::npos && next[f] < pos)) {
        next[f] = text.find(kForms[f].begin, pos);
        searched[f] = true;
      }
      if (next[f] != std::string_view::npos && (form < 0 || next[f] < next[form])) form = f;
    }
    if (form < 0) break;
    size_t begin = next[form];
    plain->append(text.substr(pos, begin - pos));
    pos = begin;
    // For example, "ab<KRV_LINK_BEGIN 3>x<KRV_LINK_END>c" gives plain "abxc" and an anchor with
    // identifier 3, text "x" and offset 2.
    size_t idStart = begin + kForms[form].begin.size();
    size_t close = text.find('>', idStart);
    // pos still points at this begin anchor, so after a break the anchor and everything that
    // follows are copied unchanged.
    if (close == std::string_view::npos) {
      report(messages, formatMessage(0, "Could not find endpoint end"));
      clean = false;
      break;
    }
    std::string_view idText = trim(text.substr(idStart, close - idStart));
    TextAnchor anchor;
    auto [p, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), anchor.identifier);
    bool idOk = !idText.empty() && ec == std::errc() && p == idText.data() + idText.size();
    if (!idOk) {
      report(messages, formatMessage(0, "could not parse endpoint id: %1", {idText}));
      clean = false;
    }
    size_t endAnchor = text.find(kForms[form].end, close + 1);
    if (endAnchor == std::string_view::npos) {
      report(messages, formatMessage(0, "unterminated endpoint (id %1)", {idText}));
      clean = false;
      break;
    }
    anchor.text = std::string(text.substr(close + 1, endAnchor - close - 1));
    anchor.offset = plain->size();
    plain->append(anchor.text);
    if (idOk) anchors->push_back(std::move(anchor));
    pos = endAnchor + kForms[form].end.size();
  }
  plain->append(text.substr(pos));
  return clean;
}

bool readTextEndpoints(const std::string& path, std::string_view type,
                       std::vector<LinkEndpoint>* endpoints, std::string* err) {
  std::string text;
  if (!readWholeFile(path, &text, err)) return false;
  KWStringOutputStream messages;
  std::string plain;
  std::vector<TextAnchor> anchors;
  bool clean = scanTextEndpoints(text, messages, &plain, &anchors);
  for (TextAnchor& a : anchors) {
    LinkEndpoint e;
    e.type = std::string(type);
    e.connected = true;
    e.file = path;
    e.text = std::move(a.text);
    e.identifier = a.identifier;
    endpoints->push_back(std::move(e));
  }
  // The messages are read only when a problem was met; on success *err is left as it was.
  if (!clean) *err = messages.str();
  return clean;
}

void installTextEndpointScanner() {
  setTextEndpointScanner(
      [](const std::string& path, std::vector<LinkEndpoint>* endpoints, std::string* err) {
        return readTextEndpoints(path, "TEXT", endpoints, err);
      });
}

}  // namespace krv
