/*
 * Merges three SystemImages (base, ours, theirs) into one and records conflicts. ImageMerger pairs
 * base's documents with each side's and builds one Node per result document with its index on each
 * side. run then decides which nodes stay and merges their fields, resolves parents, revives
 * removed ancestors of kept nodes and breaks cycles. It emits the tree in a merged child order,
 * merges the other sections key by key, leaves one selection mark and appends a conflict chapter
 * when needed. Each step reads state the earlier ones fill, and mergeOrder also orders sections
 * and keys.
 */
#include "project/compare/SystemMerge.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "model/TokenScanner.h"
#include "project/compare/SystemCompare.h"

namespace krv {
namespace {

// These label the two lines under each conflict in the marker chapter, ours first.
constexpr const char* kSides[2] = {"ours", "theirs"};

// One document of the result and where it comes from on each side (-1: not there).
struct Node {
  // Indices into the documents of base, ours and theirs.
  int b = -1, o = -1, t = -1;
  bool keep = false;
  int parent = -1;
  DocumentEntry entry;
};

std::string fieldOf(const DocumentEntry* d, size_t k) {
  return d && k < d->fields.size() ? d->fields[k] : std::string();
}

unsigned long long numberOf(const std::string& field) {
  return std::strtoull(field.c_str(), nullptr, 10);
}

// A group reference without the group file's time stamp, which every save changes.
std::string groupWithoutStamp(const std::string& group) {
  TokenScanner scan(group);
  std::string out;
  std::string_view raw;
  // Drops the token at index 4 and joins the rest, each followed by a blank; the result is only
  // compared, never written.
  for (int k = 0; scan.nextRaw(&raw); ++k)
    if (k != 4) out.append(raw).push_back(' ');
  return out;
}

// Conflict texts become names of marker documents, and each document is written on one line, so
// line breaks must not survive.
std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

class ImageMerger {
 public:
  // As used here, toB maps a base index to the side's index and toA maps a side index to base's,
  // with -1 for no partner.
  ImageMerger(const SystemImage& b, const SystemImage& o, const SystemImage& t)
      : b_(b), o_(o), t_(t), bo_(pairDocuments(b, o)), bt_(pairDocuments(b, t)) {}

  // sideParent needs every of-map filled by buildNodes, and keepParents needs the parents.
  // writeDocuments fills outNode_, which oneSelection reads. addMarker comes last so its entries
  // stay out of the selection check.
  SystemMergeResult run() {
    buildNodes();
    for (size_t n = 0; n < nodes_.size(); ++n) decide(nodes_[n]);
    for (size_t n = 0; n < nodes_.size(); ++n) nodes_[n].parent = parentOf(nodes_[n]);
    keepParents();
    breakCycles();
    result_.image.preamble = pick(b_.preamble, o_.preamble, t_.preamble);
    writeDocuments();
    mergeSections();
    oneSelection();
    if (!result_.conflicts.empty()) addMarker();
    return std::move(result_);
  }

 private:
  // which is 0 for base, 1 for ours and 2 for theirs; a negative index gives null.
  const DocumentEntry* side(int which, int index) const {
    if (index < 0) return nullptr;
    const SystemImage& image = which == 0 ? b_ : which == 1 ? o_ : t_;
    return &image.documents[static_cast<size_t>(index)];
  }
  std::string labelOf(const Node& n) const {
    // Every node has at least one index, so d is set.
    const DocumentEntry* d = n.b >= 0 ? side(0, n.b) : n.o >= 0 ? side(1, n.o) : side(2, n.t);
    return d->label();
  }
  void conflict(std::string what, std::string ours, std::string theirs) {
    result_.conflicts.push_back(
        {oneLine(std::move(what)), oneLine(std::move(ours)), oneLine(std::move(theirs))});
  }

  // Each base document gets a node holding its partners on both sides. Then each of ours'
  // additions gets one. Each of theirs' additions joins an ours' addition with the same type, name
  // and file, or else gets its own node.
  void buildNodes() {
    ofO_.assign(o_.documents.size(), -1);
    ofT_.assign(t_.documents.size(), -1);
    ofB_.assign(b_.documents.size(), -1);
    for (size_t i = 0; i < b_.documents.size(); ++i) {
      ofB_[i] = add(static_cast<int>(i), bo_.toB[i], bt_.toB[i]);
    }
    // Documents both sides added under the same identity are one document.
    std::unordered_map<std::string, std::vector<int>> added;
    for (size_t j = 0; j < o_.documents.size(); ++j) {
      if (bo_.toA[j] >= 0) continue;
      int n = add(-1, static_cast<int>(j), -1);
      const DocumentEntry& d = o_.documents[j];
      added[std::to_string(d.type) + '\x1f' + d.name + '\x1f' + d.file].push_back(n);
    }
    // Reversed so pop_back hands them out in ours' order: if ours adds A twice as nodes 5 and 6,
    // theirs' first A joins 5.
    for (auto& [key, list] : added) std::reverse(list.begin(), list.end());
    for (size_t j = 0; j < t_.documents.size(); ++j) {
      if (bt_.toA[j] >= 0) continue;
      const DocumentEntry& d = t_.documents[j];
      auto it = added.find(std::to_string(d.type) + '\x1f' + d.name + '\x1f' + d.file);
      if (it != added.end() && !it->second.empty()) {
        int n = it->second.back();
        it->second.pop_back();
        nodes_[static_cast<size_t>(n)].t = static_cast<int>(j);
        ofT_[j] = n;
      } else {
        add(-1, -1, static_cast<int>(j));
      }
    }
  }

  int add(int b, int o, int t) {
    int n = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{b, o, t, false, -1, {}});
    if (o >= 0) ofO_[static_cast<size_t>(o)] = n;
    if (t >= 0) ofT_[static_cast<size_t>(t)] = n;
    return n;
  }

  // The node of the parent a side gives a document; -1 for a root.
  int sideParent(int which, int index) const {
    const DocumentEntry* d = side(which, index);
    if (!d || d->parent < 0) return -1;
    size_t p = static_cast<size_t>(d->parent);
    // The parent is mapped through that side's of-map, so parents from different sides compare as
    // nodes and a move counts as a change.
    return which == 0 ? ofB_[p] : which == 1 ? ofO_[p] : ofT_[p];
  }

  // Whether a side changed a document of base: a field (the time stamp and the display flags
  // aside) or its parent.
  bool changedSince(const Node& n, int which) const {
    // Called only when both the base index and the side index exist; field roles come from base.
    const DocumentEntry* base = side(0, n.b);
    const DocumentEntry* d = side(which, which == 1 ? n.o : n.t);
    if (sideParent(which, which == 1 ? n.o : n.t) != sideParent(0, n.b)) return true;
    if (base->group != d->group) return true;
    size_t count = std::max(base->fields.size(), d->fields.size());
    for (size_t k = 0; k < count; ++k) {
      FieldRole role = base->role(k);
      if (role == FieldRole::kFlags || role == FieldRole::kTimeStamp) continue;
      if (fieldOf(base, k) != fieldOf(d, k)) return true;
    }
    return false;
  }

  // Added documents, and ones both sides still have, are kept and merged. A document removed by
  // both sides is dropped. One removed by a single side is dropped unless the other side changed
  // it; then it stays as that side wrote it and a conflict is recorded.
  void decide(Node& n) {
    if (n.b < 0 || (n.o >= 0 && n.t >= 0)) {
      n.keep = true;
      n.entry = mergeEntry(n);
      return;
    }
    if (n.o < 0 && n.t < 0) return;
    int kept = n.o >= 0 ? 1 : 2;
    const DocumentEntry* d = side(kept, kept == 1 ? n.o : n.t);
    n.entry = *d;
    if (!changedSince(n, kept)) return;
    n.keep = true;
    std::string removed = "removed", changed = "changed (kept)";
    conflict(labelOf(n) + ": removed on one side, changed on the other",
             kept == 1 ? changed : removed, kept == 1 ? removed : changed);
  }

  // Three-way choice of one value; conflicts keep ours.
  template <typename T>
  std::optional<T> choose(const std::optional<T>& b, const T& o, const T& t) {
    // Equal sides win. A side equal to base yields the other side. With no base (added on both
    // sides) only equality settles it.
    if (o == t) return o;
    if (b && o == *b) return t;
    if (b && t == *b) return o;
    return std::nullopt;
  }

  DocumentEntry mergeEntry(const Node& n) {
    const DocumentEntry* b = side(0, n.b);
    const DocumentEntry* o = side(1, n.o);
    const DocumentEntry* t = side(2, n.t);
    // A document added on one side only is taken as written.
    if (!o || !t) return o ? *o : *t;
    DocumentEntry out = *o;
    // Fields missing on one side read as "" in the field-by-field merge over the longer list.
    size_t count = std::max(o->fields.size(), t->fields.size());
    out.fields.resize(count);
    for (size_t k = 0; k < count; ++k) out.fields[k] = mergeField(n, *o, b, t, k);
    // role(7) depends on the merged code.
    if (count == 8 && out.role(7) == FieldRole::kLinks1 && splitLinkList(out.fields[7]).empty())
      out.fields.pop_back();  // the second list is written only when it holds links
    std::optional<std::string> bg = b ? std::optional<std::string>(b->group) : std::nullopt;
    // Groups that differ only in the token groupWithoutStamp drops keep ours' without a conflict.
    if (auto g = choose(bg, o->group, t->group)) {
      out.group = *g;
    } else if (groupWithoutStamp(o->group) != groupWithoutStamp(t->group)) {
      conflict(labelOf(n) + ": group changed two ways", o->group, t->group);
    }
    return out;
  }

  std::string mergeField(const Node& n, const DocumentEntry& o, const DocumentEntry* b,
                         const DocumentEntry* t, size_t k) {
    std::string fo = fieldOf(&o, k), ft = fieldOf(t, k);
    std::optional<std::string> fb = b ? std::optional<std::string>(fieldOf(b, k)) : std::nullopt;
    if (auto v = choose(fb, fo, ft)) return *v;
    switch (o.role(k)) {
      // Bits ours changed from base keep ours' value, and the others take theirs'. For base 5,
      // ours 4, theirs 7, changedByOurs is 1 and the result is 6. With no base, base counts as 0.
      case FieldRole::kFlags: {
        unsigned long long base = fb ? numberOf(*fb) : 0, ours = numberOf(fo);
        unsigned long long changedByOurs = ours ^ base;
        return std::to_string((ours & changedByOurs) | (numberOf(ft) & ~changedByOurs));
      }
      // The later of the two time stamps wins.
      case FieldRole::kTimeStamp:
        return std::to_string(std::max(numberOf(fo), numberOf(ft)));
      case FieldRole::kLinks0:
      case FieldRole::kLinks1:
        return mergeLinkList(fb ? *fb : std::string(), fo, ft);
      default:
        break;
    }
    // Index 1 is always reported as the name, and index 2 as the file where it has that role;
    // other fields use fieldLabel.
    std::string label = k == 1                                    ? "name"
                        : k == 2 && o.role(k) == FieldRole::kFile ? "file"
                                                                  : o.fieldLabel(k);
    conflict(labelOf(n) + ": " + label + " changed two ways", unquotedField(fo), unquotedField(ft));
    return fo;
  }

  // Ours' targets stay unless base had them and theirs dropped them. Theirs' targets are added
  // when base lacked them, and duplicates go. Base 'a','b', ours 'a','c', theirs 'b','d' gives
  // 'c','d'.
  static std::string mergeLinkList(const std::string& b, const std::string& o,
                                   const std::string& t) {
    std::vector<std::string> lb = splitLinkList(b), lo = splitLinkList(o), lt = splitLinkList(t);
    std::set<std::string> inB(lb.begin(), lb.end()), inO(lo.begin(), lo.end()),
        inT(lt.begin(), lt.end());
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& x : lo)  // what ours keeps, unless theirs removed it
      if ((!inB.count(x) || inT.count(x)) && seen.insert(x).second) out.push_back(x);
    for (const std::string& x : lt)  // and what theirs added
      if (!inB.count(x) && seen.insert(x).second) out.push_back(x);
    return joinLinkList(out);
  }

  // The same three-way rule as choose, over parent nodes. A document on one side takes that side's
  // parent, and one on neither keeps base's for keepParents. Moves in two directions keep ours'.
  int parentOf(Node& n) {
    int pb = sideParent(0, n.b), po = sideParent(1, n.o), pt = sideParent(2, n.t);
    if (n.o < 0 && n.t < 0) return pb;
    if (n.o < 0) return pt;
    if (n.t < 0) return po;
    if (po == pt) return po;
    if (n.b >= 0 && po == pb) return pt;
    if (n.b >= 0 && pt == pb) return po;
    conflict(labelOf(n) + ": moved to two places", placeText(po), placeText(pt));
    return po;
  }

  std::string placeText(int parent) const {
    return parent < 0 ? "top level" : "under " + labelOf(nodes_[static_cast<size_t>(parent)]);
  }

  // A document kept below one that a side removed keeps that one too.
  void keepParents() {
    // Repeats until nothing changes, because reviving a parent can require its own parent to be
    // revived. Each revival is a conflict naming which sides removed it.
    bool again = true;
    while (again) {
      again = false;
      for (Node& n : nodes_) {
        if (!n.keep || n.parent < 0) continue;
        Node& p = nodes_[static_cast<size_t>(n.parent)];
        if (p.keep) continue;
        p.keep = true;
        again = true;
        conflict(labelOf(p) + ": removed on one side, while the other changed what is below it",
                 p.o < 0 ? "removed" : "kept", p.t < 0 ? "removed" : "kept");
      }
    }
  }

  // Each side moving a document below the other leaves a cycle; its first node goes to the top.
  void breakCycles() {
    // A walk that returns to start, or that takes more steps than there are nodes when the loop
    // does not pass through start, cuts start to the top level.
    for (size_t start = 0; start < nodes_.size(); ++start) {
      size_t steps = 0;
      for (int p = nodes_[start].parent; p >= 0; p = nodes_[static_cast<size_t>(p)].parent) {
        if (static_cast<size_t>(p) == start || ++steps > nodes_.size()) {
          conflict(labelOf(nodes_[start]) + ": moved below itself", "moved to the top level", "");
          nodes_[start].parent = -1;
          break;
        }
      }
    }
  }

  // Returns the children of parentNode (-1 for roots) in that side's file order, as nodes, or none
  // when the side lacks the parent.
  std::vector<int> childrenOn(int which, int parentNode) const {
    const SystemImage& image = which == 0 ? b_ : which == 1 ? o_ : t_;
    const std::vector<int>& of = which == 0 ? ofB_ : which == 1 ? ofO_ : ofT_;
    int parentIndex = -1;
    if (parentNode >= 0) {
      const Node& p = nodes_[static_cast<size_t>(parentNode)];
      parentIndex = which == 0 ? p.b : which == 1 ? p.o : p.t;
      if (parentIndex < 0) return {};
    }
    std::vector<int> out;
    for (size_t i = 0; i < image.documents.size(); ++i)
      if (image.documents[i].parent == parentIndex && of[i] >= 0) out.push_back(of[i]);
    return out;
  }

  // Kept nodes are grouped by merged parent. members marks only one group while mergeOrder orders
  // it, then is cleared for the next group.
  void writeDocuments() {
    std::vector<bool> members(nodes_.size(), false);
    std::map<int, std::vector<int>> children;
    for (size_t n = 0; n < nodes_.size(); ++n)
      if (nodes_[n].keep) children[nodes_[n].parent].push_back(static_cast<int>(n));
    std::map<int, std::vector<int>> ordered;
    for (auto& [parent, list] : children) {
      for (int n : list) members[static_cast<size_t>(n)] = true;
      std::vector<int>& order = ordered[parent];
      order =
          mergeOrder(childrenOn(0, parent), childrenOn(1, parent), childrenOn(2, parent), members);
      for (int n : list)  // a document no side has here (one taken out of a cycle) goes last
        if (std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);
      for (int n : list) members[static_cast<size_t>(n)] = false;
    }
    emit(ordered, -1, 0);
  }

  // Emits in preorder, the order the parser builds. Levels are recomputed from depth, and parents
  // point to result indices of nodes already emitted.
  void emit(const std::map<int, std::vector<int>>& ordered, int parent, int level) {
    auto it = ordered.find(parent);
    if (it == ordered.end()) return;
    for (int n : it->second) {
      DocumentEntry d = nodes_[static_cast<size_t>(n)].entry;
      d.level = level;
      d.parent = parent < 0 ? -1 : outIndex_[parent];
      outIndex_[n] = static_cast<int>(result_.image.documents.size());
      outNode_.push_back(n);
      result_.image.documents.push_back(std::move(d));
      emit(ordered, n, level + 1);
    }
  }

  // Takes ours if it changed base, else theirs, so no conflict can arise.
  template <typename T>
  T pick(const T& b, const T& o, const T& t) {
    return o == b ? t : o;
  }

  void mergeSections();
  void mergeKeys(const std::string& name, Section& out);
  void oneSelection();
  void addMarker();

  const SystemImage& b_;
  const SystemImage& o_;
  const SystemImage& t_;
  DocumentPairing bo_, bt_;
  std::vector<Node> nodes_;
  // The node of each document of base, ours and theirs, by index.
  std::vector<int> ofB_, ofO_, ofT_;
  // The result index of each emitted node.
  std::map<int, int> outIndex_;
  std::vector<int> outNode_;  // the node of each document of the result
  SystemMergeResult result_;
};

constexpr std::string_view kDiagramsName = "[DIAGRAMS]";

// The section names of an image in file order, [DIAGRAMS] among them.
std::vector<std::string> sectionOrder(const SystemImage& image) {
  std::vector<std::string> names;
  // Runs to sections.size() inclusive so a diagramsAt at the end still lists [DIAGRAMS]; sections
  // A, B with diagramsAt 1 give A, [DIAGRAMS], B.
  for (size_t i = 0; i <= image.sections.size(); ++i) {
    if (i == image.diagramsAt) names.emplace_back(kDiagramsName);
    if (i < image.sections.size()) names.push_back(image.sections[i].name);
  }
  return names;
}

// Numbers for names, so that mergeOrder can order them.
class Numbering {
 public:
  // Numbers names in first-seen order, so one name gets one number across all three sides.
  int of(const std::string& name) {
    auto [it, fresh] = numbers_.emplace(name, static_cast<int>(names_.size()));
    if (fresh) names_.push_back(name);
    return it->second;
  }
  std::vector<int> of(const std::vector<std::string>& names) {
    std::vector<int> out;
    for (const std::string& n : names) out.push_back(of(n));
    return out;
  }
  const std::string& name(int number) const { return names_[static_cast<size_t>(number)]; }
  size_t size() const { return names_.size(); }

 private:
  std::map<std::string, int> numbers_;
  std::vector<std::string> names_;
};

std::vector<std::string> keysOf(const Section* s) {
  std::vector<std::string> keys;
  if (s)
    for (const SectionLine& l : s->lines) keys.push_back(l.key);
  return keys;
}

std::optional<SectionLine> lineOf(const Section* s, const std::string& key) {
  const SectionLine* l = s ? s->find(key) : nullptr;
  return l ? std::optional<SectionLine>(*l) : std::nullopt;
}

// Keys are not compared, as lines are looked up by key; two missing lines count as the same.
bool sameLine(const std::optional<SectionLine>& x, const std::optional<SectionLine>& y) {
  if (!x || !y) return !x && !y;
  return x->value == y->value && x->hasValue == y->hasValue;
}

std::string lineText(const std::optional<SectionLine>& l) {
  if (!l) return "(not set)";
  return l->hasValue ? l->key + "=" + l->value : l->key;
}

// All names start as members, and [DIAGRAMS] always stays, so out.diagramsAt is always set.
void ImageMerger::mergeSections() {
  Numbering names;
  std::vector<int> sb = names.of(sectionOrder(b_)), so = names.of(sectionOrder(o_)),
                   st = names.of(sectionOrder(t_));
  std::vector<bool> members(names.size(), false);
  for (const SystemImage* image : {&b_, &o_, &t_})
    for (const std::string& n : sectionOrder(*image))
      members[static_cast<size_t>(names.of(n))] = true;
  // A section one side dropped and the other left alone goes.
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string& n = names.name(static_cast<int>(k));
    if (n == kDiagramsName) continue;
    bool inB = b_.section(n), inO = o_.section(n), inT = t_.section(n);
    if (inB && (!inO || !inT)) {
      const Section* other = inO ? o_.section(n) : t_.section(n);
      bool untouched = !other || keysOf(other) == keysOf(b_.section(n));
      if (untouched && other) {
        for (const SectionLine& l : other->lines)
          if (!sameLine(lineOf(other, l.key), lineOf(b_.section(n), l.key))) untouched = false;
      }
      if (untouched) members[k] = false;
    }
  }
  SystemImage& out = result_.image;
  for (int k : mergeOrder(sb, so, st, members)) {
    const std::string& n = names.name(k);
    if (n == kDiagramsName) {
      out.diagramsAt = out.sections.size();
      continue;
    }
    out.sections.push_back(Section{n, {}});
    mergeKeys(n, out.sections.back());
  }
}

// For each key, ours is chosen when both sides agree or theirs kept base's line, theirs when ours
// kept base's, and otherwise ours with a conflict. A chosen missing line removes the key: base
// X=1, ours X=1, theirs without X drops X.
void ImageMerger::mergeKeys(const std::string& name, Section& out) {
  const Section* sb = b_.section(name);
  const Section* so = o_.section(name);
  const Section* st = t_.section(name);
  Numbering keys;
  std::vector<int> kb = keys.of(keysOf(sb)), ko = keys.of(keysOf(so)), kt = keys.of(keysOf(st));
  std::vector<bool> members(keys.size(), false);
  std::vector<std::optional<SectionLine>> chosen(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    const std::string& key = keys.name(static_cast<int>(k));
    auto lb = lineOf(sb, key), lo = lineOf(so, key), lt = lineOf(st, key);
    if (sameLine(lo, lt) || sameLine(lb, lt)) {
      chosen[k] = lo;
    } else if (sameLine(lb, lo)) {
      chosen[k] = lt;
    } else {
      chosen[k] = lo;
      conflict("option " + name + " " + key + ": changed two ways", lineText(lo), lineText(lt));
    }
    // Only keys with a chosen line take part in the order.
    members[k] = chosen[k].has_value();
  }
  for (int k : mergeOrder(kb, ko, kt, members))
    out.lines.push_back(*chosen[static_cast<size_t>(k)]);
}

constexpr unsigned long long kSelected = 8;

// The documents of docs marked as the selected one.
std::vector<size_t> selectedDocuments(const std::vector<DocumentEntry>& docs) {
  std::vector<size_t> marked;
  for (size_t i = 0; i < docs.size(); ++i)
    for (size_t k = 0; k < docs[i].fields.size(); ++k)
      if (docs[i].role(k) == FieldRole::kFlags && (numberOf(docs[i].fields[k]) & kSelected))
        marked.push_back(i);
  return marked;
}

// Merging can mark more documents as the selected one than either side did (each side
// selected another); ours's mark stays.
void ImageMerger::oneSelection() {
  auto& docs = result_.image.documents;
  std::vector<size_t> marked = selectedDocuments(docs);
  size_t before =
      std::max(selectedDocuments(o_.documents).size(), selectedDocuments(t_.documents).size());
  // Extra marks are cleared only when the result has more than either side had and more than one.
  if (marked.size() <= std::max<size_t>(before, 1)) return;
  auto oursSelected = [this](size_t i) {
    // outNode_ covers every document here, because the marker chapter is added later.
    const Node& n = nodes_[static_cast<size_t>(outNode_[i])];
    const DocumentEntry* o = side(1, n.o);
    return o && !selectedDocuments({*o}).empty();
  };
  // Keeps the first mark ours also has, else the first in result order; ours marking A and theirs
  // marking B leaves A.
  auto keep = std::find_if(marked.begin(), marked.end(), oursSelected);
  if (keep == marked.end()) keep = marked.begin();
  for (auto m = marked.begin(); m != marked.end(); ++m) {
    if (m == keep) continue;
    DocumentEntry& d = docs[*m];
    for (size_t k = 0; k < d.fields.size(); ++k)
      if (d.role(k) == FieldRole::kFlags)
        d.fields[k] = std::to_string(numberOf(d.fields[k]) & ~kSelected);
  }
}

// Each marker entry is parsed from a one-line synthetic file, so its fields and identity come out
// as parseSystemImage makes them. The tree is a top-level chapter, one chapter per conflict below
// it, and two lines under each with ours' and theirs' text. Parents are set by hand, because each
// parsed entry is the root of its own image.
void ImageMerger::addMarker() {
  auto line = [](int level, int code, const std::string& name, const char* detail) {
    SystemImage one;
    std::string err;
    std::string text = "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 " + std::to_string(code) + " " +
                       quotedField(name) + " %unconnected% 0 0 " + detail + " \"\"\n";
    (void)parseSystemImage(text, &one, &err);
    DocumentEntry d = one.documents.at(0);
    d.level = level;
    return d;
  };
  auto& docs = result_.image.documents;
  int top = static_cast<int>(docs.size());
  docs.push_back(line(0, 23, std::string(kConflictChapter), "0"));
  for (const MergeConflict& c : result_.conflicts) {
    int chapter = static_cast<int>(docs.size());
    docs.push_back(line(1, 23, c.what, "0"));
    docs.back().parent = top;
    for (int s = 0; s < 2; ++s) {
      docs.push_back(line(2, 33, std::string(kSides[s]) + ": " + (s ? c.theirs : c.ours), "\"\""));
      docs.back().parent = chapter;
    }
  }
}

}  // namespace

// members limits which items count. The items base shares start in theirs' order when ours kept
// base's relative order, and in ours' order otherwise. Each remaining item from ours, then theirs,
// then base goes right after the item before it on that side, or first. Base 1,2, ours 2,1,3,
// theirs 1,2,4 gives 2,1, then 2,1,3, then 2,4,1,3.
std::vector<int> mergeOrder(const std::vector<int>& base, const std::vector<int>& ours,
                            const std::vector<int>& theirs, const std::vector<bool>& members) {
  auto in = [&members](int m) {
    return m >= 0 && static_cast<size_t>(m) < members.size() && members[m];
  };
  std::set<int> inBase;
  std::vector<int> shared;
  for (int m : base)
    if (in(m) && inBase.insert(m).second) shared.push_back(m);
  auto sharedOf = [&](const std::vector<int>& side) {
    std::vector<int> out;
    for (int m : side)
      if (inBase.count(m)) out.push_back(m);
    return out;
  };
  std::vector<int> order = sharedOf(ours) == sharedOf(base) ? sharedOf(theirs) : sharedOf(ours);
  std::set<int> placed(order.begin(), order.end());
  auto insertFrom = [&](const std::vector<int>& side) {
    int previous = -1;
    for (int m : side) {
      // A non-member does not become the previous item.
      if (!in(m)) continue;
      if (placed.insert(m).second) {
        auto at =
            previous < 0 ? order.begin() : std::find(order.begin(), order.end(), previous) + 1;
        order.insert(at, m);
      }
      previous = m;
    }
  };
  insertFrom(ours);
  insertFrom(theirs);
  insertFrom(base);
  return order;
}

// The result and its conflict list come from one ImageMerger run.
SystemMergeResult mergeImages(const SystemImage& base, const SystemImage& ours,
                              const SystemImage& theirs) {
  return ImageMerger(base, ours, theirs).run();
}

}  // namespace krv
