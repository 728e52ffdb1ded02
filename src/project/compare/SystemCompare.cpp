/*
 * Compares two system images, and two link models, into lists of Change records. pairDocuments
 * pairs documents in three passes over key queues. movedDocuments flags pairs whose parent changed
 * or that fall outside a longest increasing run of their kept siblings. ImageComparer emits
 * removals and per-pair differences in a's order, additions in b's order, then option differences.
 * Link models are compared as sets of endpoint-and-name keys, and formatChange and formatCounts
 * render the results as tab-separated lines.
 */
#include "project/compare/SystemCompare.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "links/EndpointLineForm.h"
#include "model/TokenScanner.h"

namespace krv {
namespace {

// An option value as its record gets it: unquoted when it is written in quotes.
std::string optionValue(const std::string& raw) {
  // The result is copied into a string while scratch is still in scope.
  std::string scratch;
  return std::string(unquoteValue(raw, &scratch));
}

// The separator keeps fields apart, so names "ab" + "c" and "a" + "bc" give different keys.
std::string identityKey(const DocumentEntry& d) {
  return std::to_string(d.type) + '\x1f' + d.name + '\x1f' + d.file;
}

using Queues = std::unordered_map<std::string, std::vector<int>>;

// Pairs the unpaired documents of a and b whose keys agree, in order of occurrence.
template <typename Key>
void pairBy(const SystemImage& a, const SystemImage& b, DocumentPairing& p, Key key) {
  // b is walked backwards so each queue's back is its smallest index. With X at 2 and 5 the queue
  // is [5, 2]: a's first X takes 2, its second takes 5.
  Queues waiting;
  for (int j = static_cast<int>(b.documents.size()) - 1; j >= 0; --j) {
    if (p.toA[j] >= 0) continue;
    std::string k = key(b.documents[j]);
    // An empty key never pairs; the file pass gives one to documents without a file.
    if (!k.empty()) waiting[k].push_back(j);
  }
  for (size_t i = 0; i < a.documents.size(); ++i) {
    if (p.toB[i] >= 0) continue;
    std::string k = key(a.documents[i]);
    if (k.empty()) continue;
    auto it = waiting.find(k);
    if (it == waiting.end() || it->second.empty()) continue;
    int j = it->second.back();
    it->second.pop_back();
    p.toB[i] = j;
    p.toA[j] = static_cast<int>(i);
  }
}

// The positions of seq that are not in one longest increasing subsequence of it.
std::vector<size_t> outOfOrder(const std::vector<int>& seq) {
  // tails[k] is the index ending the smallest-valued increasing run of length k+1, and prev links
  // each element to the one before it. lower_bound with < keeps runs strictly increasing. For [0,
  // 2, 1, 3], back-links from 3 keep 3, 1 and 0, so position 1 is returned.
  std::vector<size_t> tails;  // index into seq of the smallest tail of each length
  std::vector<long> prev(seq.size(), -1);
  for (size_t i = 0; i < seq.size(); ++i) {
    auto it = std::lower_bound(tails.begin(), tails.end(), seq[i],
                               [&seq](size_t t, int v) { return seq[t] < v; });
    if (it != tails.begin()) prev[i] = static_cast<long>(*(it - 1));
    if (it == tails.end())
      tails.push_back(i);
    else
      *it = i;
  }
  std::vector<bool> keep(seq.size(), false);
  // Only the chain from the last tail is kept; an empty seq returns nothing.
  for (long k = tails.empty() ? -1 : static_cast<long>(tails.back()); k >= 0; k = prev[k])
    keep[static_cast<size_t>(k)] = true;
  std::vector<size_t> out;
  for (size_t i = 0; i < seq.size(); ++i)
    if (!keep[i]) out.push_back(i);
  return out;
}

std::string fieldAt(const DocumentEntry& d, size_t i) {
  return i < d.fields.size() ? d.fields[i] : std::string();
}

int flagsOf(const DocumentEntry& d) {
  for (size_t i = 0; i < d.fields.size(); ++i)
    if (d.role(i) == FieldRole::kFlags) return std::atoi(d.fields[i].c_str());
  return 0;
}

std::string place(const SystemImage& image, int index) {
  int parent = image.documents[index].parent;
  // Position is 1-based among earlier documents with the same parent, so a third child gives "path
  // #3"; roots share parent -1 and are counted together.
  int position = 1;
  for (int k = 0; k < index; ++k)
    if (image.documents[k].parent == parent) ++position;
  return parentPath(image, index) + " #" + std::to_string(position);
}

class ImageComparer {
 public:
  ImageComparer(const SystemImage& a, const SystemImage& b, const CompareOptions& o)
      : a_(a), b_(b), options_(o), pairing_(pairDocuments(a, b)) {
    // moved_ stays empty when moves are off; pair() reads it only when they are on.
    if (options_.moved) moved_ = movedDocuments(a, b, pairing_);
  }

  // Call once, since changes_ is moved out at the end.
  std::vector<Change> run() {
    for (size_t i = 0; i < a_.documents.size(); ++i) {
      int j = pairing_.toB[i];
      const DocumentEntry& d = a_.documents[i];
      if (j < 0)
        add(ChangeKind::kRemoved, d, {parentPath(a_, static_cast<int>(i))});
      else
        pair(static_cast<int>(i), j);
    }
    for (size_t j = 0; j < b_.documents.size(); ++j)
      if (pairing_.toA[j] < 0)
        add(ChangeKind::kAdded, b_.documents[j], {parentPath(b_, static_cast<int>(j))});
    options();
    return std::move(changes_);
  }

 private:
  void add(ChangeKind kind, const DocumentEntry& d, std::vector<std::string> more) {
    Change c{kind, {std::to_string(d.type), d.name, d.file}};
    for (std::string& m : more) c.fields.push_back(std::move(m));
    changes_.push_back(std::move(c));
  }

  void pair(int i, int j) {
    const DocumentEntry& x = a_.documents[i];
    const DocumentEntry& y = b_.documents[j];
    if (x.name != y.name)
      changes_.push_back({ChangeKind::kRenamed, {std::to_string(x.type), x.name, x.file, y.name}});
    if (x.file != y.file)
      changes_.push_back(
          {ChangeKind::kReconnected, {std::to_string(x.type), x.name, x.file, y.file}});
    // The old and new place are each side's parent path and sibling number.
    if (options_.moved && moved_[j]) add(ChangeKind::kMoved, x, {place(a_, i), place(b_, j)});
    if (flagsOf(x) != flagsOf(y))
      add(ChangeKind::kFlags, x, {std::to_string(flagsOf(x)), std::to_string(flagsOf(y))});
    fields(x, y);
  }

  void fields(const DocumentEntry& x, const DocumentEntry& y) {
    size_t n = std::max(x.fields.size(), y.fields.size());
    for (size_t k = 0; k < n; ++k) {
      // The role comes from a's document for every position up to the longer field list; a missing
      // field reads as "".
      FieldRole role = x.role(k);
      std::string fx = fieldAt(x, k), fy = fieldAt(y, k);
      if (role == FieldRole::kLinks0 || role == FieldRole::kLinks1) {
        links(x, role == FieldRole::kLinks0 ? "associated" : "depending", fx, fy);
        continue;
      }
      // Only detail fields count, and code fields only when x.code and y.code differ; a difference
      // in quoting alone is never reported.
      bool detail = role == FieldRole::kDetail || (role == FieldRole::kCode && x.code != y.code);
      if (!detail || unquotedField(fx) == unquotedField(fy)) continue;
      add(ChangeKind::kChanged, x, {x.fieldLabel(k), unquotedField(fx), unquotedField(fy)});
    }
    if (x.group != y.group) add(ChangeKind::kChanged, x, {"group", x.group, y.group});
  }

  void links(const DocumentEntry& x, const char* direction, const std::string& fx,
             const std::string& fy) {
    std::vector<std::string> before = splitLinkList(fx), after = splitLinkList(fy);
    // Before {A, B} and after {B, C} give dependency-removed A, then dependency-added C. A
    // repeated entry is reported once per occurrence.
    std::set<std::string> in(before.begin(), before.end()), out(after.begin(), after.end());
    for (const std::string& t : before)
      if (!out.count(t)) add(ChangeKind::kDependencyRemoved, x, {direction, t});
    for (const std::string& t : after)
      if (!in.count(t)) add(ChangeKind::kDependencyAdded, x, {direction, t});
  }

  void options() {
    std::vector<std::string> names;
    // Sections come in a's order, then those only b has; keys are gathered the same way.
    for (const Section& s : a_.sections) names.push_back(s.name);
    for (const Section& s : b_.sections)
      if (!a_.section(s.name)) names.push_back(s.name);
    for (const std::string& name : names) {
      const Section* x = a_.section(name);
      const Section* y = b_.section(name);
      std::vector<std::string> keys;
      for (const Section* s : {x, y}) {
        if (!s) continue;
        for (const SectionLine& l : s->lines)
          if (std::find(keys.begin(), keys.end(), l.key) == keys.end()) keys.push_back(l.key);
      }
      for (const std::string& key : keys) {
        const SectionLine* lx = x ? x->find(key) : nullptr;
        const SectionLine* ly = y ? y->find(key) : nullptr;
        std::string vx = lx ? optionValue(lx->value) : "", vy = ly ? optionValue(ly->value) : "";
        // A key on one side only is a change even if its value is empty; on both sides only the
        // unquoted values are compared.
        if (static_cast<bool>(lx) == static_cast<bool>(ly) && vx == vy) continue;
        changes_.push_back({ChangeKind::kOption, {name, key, vx, vy}});
      }
    }
  }

  const SystemImage& a_;
  const SystemImage& b_;
  CompareOptions options_;
  DocumentPairing pairing_;
  std::vector<bool> moved_;
  std::vector<Change> changes_;
};

// The backslash is doubled too, so a literal backslash followed by t can't be read back as a tab.
void escapeInto(std::string& out, std::string_view field) {
  for (char c : field) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
}

}  // namespace

DocumentPairing pairDocuments(const SystemImage& a, const SystemImage& b) {
  DocumentPairing p{std::vector<int>(a.documents.size(), -1),
                    std::vector<int>(b.documents.size(), -1)};
  // A document without a file can pair only by identity or by type and name.
  pairBy(a, b, p, identityKey);
  pairBy(a, b, p, [](const DocumentEntry& d) {
    return d.file.empty() ? std::string() : std::to_string(d.type) + '\x1f' + d.file;
  });
  pairBy(a, b, p, [](const DocumentEntry& d) { return std::to_string(d.type) + '\x1f' + d.name; });
  return p;
}

std::vector<bool> movedDocuments(const SystemImage& a, const SystemImage& b,
                                 const DocumentPairing& p) {
  std::vector<bool> moved(b.documents.size(), false);
  // Children of each parent of b that were children of the same parent in a, in b's order.
  std::map<int, std::vector<int>> kept;
  for (size_t j = 0; j < b.documents.size(); ++j) {
    int i = p.toA[j];
    if (i < 0) continue;
    int pb = b.documents[j].parent;
    int pa = a.documents[i].parent;
    // The parent is the same when both are roots, or when a's parent is paired with b's parent;
    // otherwise the document moved.
    bool sameParent = pa < 0 ? pb < 0 : (pb >= 0 && p.toB[pa] == pb);
    if (!sameParent)
      moved[j] = true;
    else
      kept[pb].push_back(static_cast<int>(j));
  }
  // Siblings are checked in b's order by their a indices: [4, 7, 6] marks the one from a index 7
  // as moved.
  for (auto& [parent, children] : kept) {
    std::vector<int> order;
    for (int j : children) order.push_back(p.toA[j]);
    for (size_t k : outOfOrder(order)) moved[children[k]] = true;
  }
  return moved;
}

std::vector<Change> compareImages(const SystemImage& a, const SystemImage& b,
                                  const CompareOptions& options) {
  return ImageComparer(a, b, options).run();
}

std::string endpointKey(const LinkEndpoint& e) {
  bool inFile = endpointInFile(e);
  // The f and b prefixes keep a file name apart from a buffer number, so an endpoint in a file and
  // one in a buffer never share a key.
  return e.type + '\x1f' + (inFile ? "f" + e.file : "b" + std::to_string(e.bufferId)) + '\x1f' +
         e.objectReference + '\x1f' + std::to_string(e.identifier);
}

std::vector<Change> compareLinkModels(const LinkModel& a, const LinkModel& b) {
  // Comments are not in the key, so a changed comment is not reported.
  auto keyOf = [](const Link& l) {
    return endpointKey(*l.from) + '\n' + endpointKey(*l.to) + '\n' + l.name;
  };
  std::set<std::string> inA, inB;
  for (const auto& l : a.links()) inA.insert(keyOf(*l));
  for (const auto& l : b.links()) inB.insert(keyOf(*l));
  std::vector<Change> out;
  auto report = [&out](ChangeKind kind, const Link& l) {
    out.push_back({kind, {formatEndpoint(*l.from), formatEndpoint(*l.to), l.name}});
  };
  // Each model's own link order is used; a key missing from the other side is reported once per
  // occurrence.
  for (const auto& l : a.links())
    if (!inB.count(keyOf(*l))) report(ChangeKind::kLinkRemoved, *l);
  for (const auto& l : b.links())
    if (!inA.count(keyOf(*l))) report(ChangeKind::kLinkAdded, *l);
  return out;
}

const char* changeKindName(ChangeKind kind) {
  static constexpr const char* kNames[kChangeKindCount] = {
      "added",   "removed",          "moved",
      "renamed", "reconnected",      "flags",
      "changed", "dependency-added", "dependency-removed",
      "option",  "link-added",       "link-removed"};
  // Indexed by ChangeKind's value, so the names follow the enum's order and count.
  return kNames[static_cast<int>(kind)];
}

std::string formatChange(const Change& change) {
  // kRenamed with fields 3, Old, f.txt, New gives "renamed<TAB>3<TAB>Old<TAB>f.txt<TAB>New".
  std::string out = changeKindName(change.kind);
  for (const std::string& f : change.fields) {
    out += '\t';
    escapeInto(out, f);
  }
  return out;
}

std::string formatCounts(const std::vector<Change>& changes) {
  int counts[kChangeKindCount] = {};
  for (const Change& c : changes) ++counts[static_cast<int>(c.kind)];
  std::string out;
  // Two added and one option change give "added<TAB>2" and "option<TAB>1", each ending in a line
  // break.
  for (int k = 0; k < kChangeKindCount; ++k)
    if (counts[k])
      out += std::string(changeKindName(static_cast<ChangeKind>(k))) + '\t' +
             std::to_string(counts[k]) + '\n';
  return out;
}

std::string parentPath(const SystemImage& image, int index) {
  std::vector<int> chain;
  // The chain runs from the parent up to the root and is joined root first, without the document's
  // own label.
  for (int p = image.documents[index].parent; p >= 0; p = image.documents[p].parent)
    chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += image.documents[*it].label();
  }
  return out;
}

}  // namespace krv
