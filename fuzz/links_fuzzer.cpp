// Link texts and endpoints from arbitrary bytes, as editors send them in link requests, through
// the decoders and into the link manager. The first byte picks the decoder:
//   0  a count and that many link texts: each reads back as it is written, and the links made
//      from them keep every endpoint's counts equal to the links at it, through deleting
//      them all again
//   1  one endpoint: it reads back as written, and once added it is found again
//   2  a review file over a fixed model: what is read writes out as a fixed point
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "links/EndpointLineForm.h"
#include "links/LinkFile.h"
#include "links/LinkManager.h"
#include "links/LinkReviews.h"
#include "links/LinkText.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void countsMatch(krv::LinkManager& manager) {
  for (const auto& e : manager.model().endpoints()) {
    int out = 0, in = 0;
    for (const auto& l : manager.model().links()) {
      out += l->from == e.get();
      in += l->to == e.get();
    }
    krv::EndpointCounts c = manager.counts(e.get());
    check(c.out == out && c.in == in);
  }
}

void linkList(std::string_view text) {
  std::vector<krv::LinkText> links;
  std::string err;
  if (!krv::parseLinkList(text, &links, &err) || links.size() > 64) return;
  krv::LinkModel model;
  krv::LinkManager manager(model);
  for (const krv::LinkText& l : links) {
    std::string once = krv::formatLinkText(l.from, l.to, l.name, l.comment);
    krv::LinkText back;
    size_t used = 0;
    check(krv::parseLinkText(once, &back, &used, &err) && used == once.size());
    check(krv::formatLinkText(back.from, back.to, back.name, back.comment) == once);
    manager.addLink(manager.getOrAddEndpoint(l.from), manager.getOrAddEndpoint(l.to), l.name,
                    l.comment);
  }
  countsMatch(manager);
  // Buffer endpoints are one by buffer or, failing that, by text, so an endpoint added later
  // can take over the name of an earlier one: a link text need not find its link again.
  for (const krv::LinkText& l : links) {
    krv::Link* found = manager.findLink(l.from, l.to, l.name);
    if (!found) found = model.links().back().get();
    manager.deleteLink(found);
    countsMatch(manager);
  }
  check(model.links().empty());
  for (const krv::LinkText& l : links) check(manager.cardinality(l.from) == 0);
  countsMatch(manager);
}

void endpoint(std::string_view text) {
  krv::LinkEndpoint e;
  std::string err;
  if (!krv::parseEndpoint(text, &e, &err)) return;
  krv::LinkModel model;
  krv::LinkManager manager(model);
  krv::LinkEndpoint* added = manager.getOrAddEndpoint(e);
  check(manager.findEndpoint(e) == added);
  check(manager.getOrAddEndpoint(e) == added && model.endpoints().size() == 1);
  check(manager.cardinality(e) == 0);
}

void reviews(std::string_view text) {
  const krv::EndpointPaths paths{"/base", false};
  krv::LinkModel model;
  krv::KWStringOutputStream log;
  std::string err;
  check(
      krv::readLinkFile("[ENDPOINTS]\n1 (SDL, a.ssy, 12) \"Start\" 3\n2 (TEXT, n.txt) \"see\" 1\n"
                        "[LINKS]\n1 2 \"implements\"\n\"\"\n2 1 \"a b\"\n\"\"\n",
                        false, model, paths, "f.sli", log, &err));
  krv::readLinkReviews(text, model, paths, 7);
  std::string once = krv::writeLinkReviews(model, paths);
  krv::readLinkReviews(once, model, paths, 9);
  check(krv::writeLinkReviews(model, paths) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      linkList(text);
      break;
    case 1:
      endpoint(text);
      break;
    default:
      reviews(text);
      break;
  }
  return 0;
}
