/*
 * Turns a DiagramDescription into the components of a new storage file. Small helpers build text,
 * 32-bit integer and integer-pair attributes. The tree builders use them to shape the page order,
 * page, heading and link endpoint components. writeContent writes these in a fixed order into an
 * SDLObject that writeDiagramFile has created and afterwards closes. sampleDiagram fills a
 * description with fixed symbols whose texts vary with seed and page number.
 */
#include "diagram/DiagramGenerator.h"

#include "diagram/DiagramHeading.h"
#include "diagram/InformationTree.h"
#include "diagram/PageOrderReader.h"
#include "diagram/SDLObject.h"

namespace krv {
namespace {

// The text's bytes are stored as they are; no NUL is appended.
InfoAttribute textAttribute(int tag, std::string_view text) {
  return {tag, std::vector<std::uint8_t>(text.begin(), text.end())};
}

InfoAttribute intAttribute(int tag, std::int32_t value) { return {tag, int32Value(value)}; }

// Two 32-bit values back to back, x first and then y.
InfoAttribute pointAttribute(int tag, std::int32_t x, std::int32_t y) {
  InfoAttribute a = intAttribute(tag, x);
  std::vector<std::uint8_t> second = int32Value(y);
  a.value.insert(a.value.end(), second.begin(), second.end());
  return a;
}

// Attribute 1 of the root holds the version; each page gets one node of kind 33 with ids counting
// from 1, pages not present included.
InformationTree pageOrderTree(const DiagramDescription& d) {
  InformationTree tree;
  tree.attributes.push_back(intAttribute(1, d.version));
  // Old layouts store the page kind as a 16-bit value and get no attributes 29, 50 and 51; newer
  // layouts store a 32-bit kind plus the number and two zeros.
  const bool old = pageLayoutOf(d.version) == PageLayout::kOld;
  std::int32_t id = 1;
  for (const GeneratedPage& p : d.pages) {
    InfoNode n{33, id++, 0, 0, {}, {}};
    n.attributes.push_back(old ? InfoAttribute{8, int16Value(p.kind)} : intAttribute(8, p.kind));
    n.attributes.push_back(textAttribute(12, p.name));
    if (!old) {
      n.attributes.push_back(intAttribute(29, p.number));
      n.attributes.push_back(intAttribute(50, 0));
      n.attributes.push_back(intAttribute(51, 0));
    }
    tree.nodes.push_back(std::move(n));
  }
  return tree;
}

InfoNode symbolNode(const GeneratedSymbol& s) {
  InfoNode n{s.kind, s.id, 0, 0, {}, {}};
  // The first pair is derived from the id to spread symbols: id 10 gives (300, 380) and id 11
  // gives (320, 410); the second pair is always (300, 150).
  n.attributes.push_back(pointAttribute(54, 100 + 20 * (s.id % 40), 80 + 30 * (s.id % 25)));
  n.attributes.push_back(pointAttribute(10, 300, 150));
  if (s.referenceOnly) n.attributes.push_back(intAttribute(17, 1));
  // With textNodeKind 0 the text sits on the symbol itself; otherwise it goes in a child node
  // whose id is the symbol's id plus 100000, so 12 becomes 100012.
  if (s.textNodeKind == 0) {
    n.attributes.push_back(textAttribute(12, s.text));
  } else {
    InfoNode text{s.textNodeKind, s.id + 100000, 0, 0, {}, {}};
    text.attributes.push_back(textAttribute(12, s.text));
    text.attributes.push_back(pointAttribute(54, 10, 10));
    n.children.push_back(std::move(text));
  }
  return n;
}

// The root attribute 13 holds the page name, and one frame node with id 1 holds every symbol as a
// child.
InformationTree pageTree(const GeneratedPage& p) {
  InformationTree tree;
  tree.attributes.push_back(textAttribute(13, p.name));
  InfoNode frame{31, 1, 0, 0, {}, {}};
  frame.attributes.push_back(pointAttribute(7, 2100, 2970));
  frame.attributes.push_back(pointAttribute(5, 0, 0));
  frame.attributes.push_back(intAttribute(40, 1));
  for (const GeneratedSymbol& s : p.symbols) frame.children.push_back(symbolNode(s));
  tree.nodes.push_back(std::move(frame));
  return tree;
}

InformationTree headingTree(const std::string& heading) {
  InformationTree tree;
  InfoNode n{56, 1, 0, 0, {}, {}};
  n.attributes.push_back(textAttribute(12, heading));
  tree.nodes.push_back(std::move(n));
  return tree;
}

// A node of kind 119 opens each run of equal types, so types SDL, SDL, MSC give 119, 120, 120,
// 119, 120; a type that returns later opens a new run.
InformationTree endpointTree(const std::vector<LinkEndpoint>& endpoints) {
  InformationTree tree;
  std::string type;
  for (const LinkEndpoint& e : endpoints) {
    if (tree.nodes.empty() || e.type != type) {
      type = e.type;
      tree.nodes.push_back({119, 0, 0, 0, {textAttribute(71, type)}, {}});
    }
    tree.nodes.push_back({120,
                          e.identifier,
                          0,
                          0,
                          {textAttribute(72, e.objectReference), textAttribute(12, e.text),
                           intAttribute(11, e.identifier)},
                          {}});
  }
  return tree;
}

// The order is the heading (or the qualifier when there is no heading), then the page order, the
// stored pages and the endpoints if any; the first failure stops the rest.
bool writeContent(SDLObject& object, const DiagramDescription& d, std::string* err) {
  if (!d.heading.empty() &&
      !writeInformationTree(object, kSDInformation, "!%()HeadingText", headingTree(d.heading), err))
    return false;
  if (d.heading.empty() && !d.qualifier.empty()) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(d.qualifier.data());
    if (!object.writeSequenceBytes(kSDInformation, "!%&()Qualifier", {bytes, d.qualifier.size()},
                                   err))
      return false;
  }
  if (!writeInformationTree(object, kSDInformation, "!%()PageOrder", pageOrderTree(d), err))
    return false;
  for (const GeneratedPage& p : d.pages) {
    // Pages with present false appear in the page order, but no component is written for them.
    if (p.present && !writeInformationTree(object, d.pageComponentType, p.name, pageTree(p), err))
      return false;
  }
  return d.endpoints.empty() || writeInformationTree(object, kSDInformation, "!%&()LinkEndpoints",
                                                     endpointTree(d.endpoints), err);
}

}  // namespace

// Page 1 is kind 1 and later pages kind 2; every page uses symbol ids 10 to 15. Seed 7 on page 2
// gives tag "7_2" and the block text "B7_2(2): BT7_2", plus one endpoint per page whose identifier
// is the page number.
DiagramDescription sampleDiagram(const std::string& name, int type, int pageCount, unsigned seed) {
  DiagramDescription d;
  d.name = name;
  d.type = type;
  d.heading = std::string(headingKindWord(type)) + name;
  for (int i = 0; i < pageCount; ++i) {
    GeneratedPage p;
    const std::string tag = std::to_string(seed) + "_" + std::to_string(i + 1);
    p.name = "Page" + std::to_string(i + 1);
    p.kind = i == 0 ? 1 : 2;
    std::int32_t id = 10;
    p.symbols = {
        {2, id++, "B" + tag + "(2): BT" + tag, 0, false},
        {40, id++, "P" + tag + "(1, 3)", 56, false},
        {36, id++, "virtual Proc" + tag, 26, false},
        {57, id++, "/* generated page " + tag + " */", 0, false},
        {54, id++, "comment of page " + tag, 0, false},
        {14, id++, "", 0, false},
    };
    d.pages.push_back(std::move(p));
    d.endpoints.push_back({"SDL", true, "", -1, "symbol " + tag, "Endpoint " + tag, i + 1, 0});
  }
  return d;
}

bool writeDiagramFile(const std::string& path, const DiagramDescription& diagram,
                      std::string* err) {
  SDLObject object;
  if (!object.create(path, diagram.name, diagram.type, diagram.version, diagram.encoding, err))
    return false;
  bool ok = writeContent(object, diagram, err);
  std::string closeErr;
  // close is called even after a failed write; its error is reported only when the content was
  // written, so the first error is the one returned.
  if (!object.close(&closeErr) && ok) {
    if (err) *err = closeErr;
    return false;
  }
  return ok;
}

}  // namespace krv
