/*
 * Turns two loaded systems into the compare window's rows and report lines. Each document becomes
 * a row at its depth, and SystemCompare's pairing and change list decide each row's mark. Without
 * an original, left is marked against right and both lists get marks. With one, each side is
 * marked only against the original. Option and link changes, and documents a side removed from the
 * original, become tab-separated report lines.
 */
#include "project/compare/CompareView.h"

#include "model/DocumentTypes.h"

namespace krv {
namespace {

// Whether two paired documents differ in anything the compare reports besides a move.
bool changedDocument(const SystemImage& a, int i, const SystemImage& b, int j) {
  // Both copies are compared alone, as roots and with moves off, so only a difference in the
  // document itself makes the list non-empty, never its place.
  SystemImage x, y;
  x.documents.push_back(a.documents[static_cast<size_t>(i)]);
  y.documents.push_back(b.documents[static_cast<size_t>(j)]);
  x.documents[0].parent = y.documents[0].parent = -1;
  return !compareImages(x, y, CompareOptions{false}).empty();
}

std::vector<CompareRow> rowsOf(const SystemImage& image) {
  std::vector<CompareRow> rows;
  for (const DocumentEntry& d : image.documents) {
    // A type of 1000 or more is labelled as an instance of the type 1000 below it: 1003 shows
    // typeDisplayName(3), then " Instance ", then the name.
    bool instance = d.type >= 1000;
    std::string type(typeDisplayName(instance ? d.type - 1000 : d.type));
    rows.push_back({d.level, type + (instance ? " Instance " : " ") + d.name, RowMark::kSame});
  }
  return rows;
}

// Marks the rows of to (and, when from has rows too, those of from) by the compare from -> to.
void mark(const SystemImage& from, std::vector<CompareRow>* fromRows, const SystemImage& to,
          std::vector<CompareRow>& toRows, bool moved) {
  DocumentPairing p = pairDocuments(from, to);
  std::vector<bool> movedRows = movedDocuments(from, to, p);
  for (size_t j = 0; j < to.documents.size(); ++j) {
    int i = p.toA[j];
    RowMark m = RowMark::kSame;
    // An unpaired document is added. A changed one stays changed even if it also moved, and moved
    // applies only when moves are on. The paired row of from gets the same mark.
    if (i < 0)
      m = RowMark::kAdded;
    else if (changedDocument(from, i, to, static_cast<int>(j)))
      m = RowMark::kChanged;
    else if (moved && movedRows[j])
      m = RowMark::kMoved;
    toRows[j].mark = m;
    if (fromRows && i >= 0) (*fromRows)[static_cast<size_t>(i)].mark = m;
  }
  // Without from's rows (the original case), removed documents are left to addOtherChanges.
  if (!fromRows) return;
  for (size_t i = 0; i < from.documents.size(); ++i)
    if (p.toB[i] < 0) (*fromRows)[i].mark = RowMark::kRemoved;
}

void addOtherChanges(const ComparedSystem& a, const ComparedSystem& b, bool removedToo,
                     const char* prefix, std::vector<std::string>& out) {
  for (const Change& c : compareSystems(a, b, CompareOptions{false})) {
    bool document = c.kind != ChangeKind::kOption && c.kind != ChangeKind::kLinkAdded &&
                    c.kind != ChangeKind::kLinkRemoved;
    // Document changes are already row marks; only removals pass, and only when asked, since such
    // documents have a row only in the original.
    if (document && !(removedToo && c.kind == ChangeKind::kRemoved)) continue;
    out.push_back(prefix + formatChange(c));
  }
}

}  // namespace

CompareView buildCompareView(const ComparedSystem& left, const ComparedSystem& right,
                             const ComparedSystem* original, bool moved) {
  CompareView view{rowsOf(left.image), rowsOf(right.image), {}};
  if (!original) {
    mark(left.image, &view.left, right.image, view.right, moved);
    addOtherChanges(left, right, false, "", view.otherChanges);
    return view;
  }
  mark(original->image, nullptr, left.image, view.left, moved);
  mark(original->image, nullptr, right.image, view.right, moved);
  addOtherChanges(*original, left, true, "left\t", view.otherChanges);
  addOtherChanges(*original, right, true, "right\t", view.otherChanges);
  return view;
}

// kMarks follows RowMark's order. Depth 2, kAdded and "Process Reader" give "+ ", six spaces, then
// the label.
std::string rowText(const CompareRow& row) {
  static constexpr const char* kMarks[] = {" ", "+", "-", ">", "*"};
  return std::string(kMarks[static_cast<int>(row.mark)]) + " " +
         std::string(static_cast<size_t>(row.depth) * 3, ' ') + row.label;
}

}  // namespace krv
