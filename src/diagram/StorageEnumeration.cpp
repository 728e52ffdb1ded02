// Enumerating the components of a type and its descendants, in key order type by type.
#include "diagram/StorageInternal.h"

namespace krv {
namespace {

struct TypeEdge {
  int parent;
  int child;
};
// Parent and child pairs of the component types, in the order descendants are visited.
constexpr TypeEdge kTypeEdges[] = {{-2, -3}, {-2, -4}, {-3, 8}, {-3, 9}, {9, 10}, {9, 17}};

// Abstract types group others and are never put in the enumeration list themselves.
bool isAbstract(int type) { return type == -2 || type == -3 || type == -4; }

// Depth-first, in kTypeEdges order. For -2 it skips -3, adds 8 and 9, then 9's children 10 and 17,
// and finally skips -4, giving [8, 9, 10, 17].
void addDescendants(int type, std::vector<int>* out) {
  for (const TypeEdge& edge : kTypeEdges) {
    if (edge.parent != type) continue;
    if (!isAbstract(edge.child)) out->push_back(edge.child);
    addDescendants(edge.child, out);
  }
}

bool enumerable(int type) {
  return type == -4 || type == -3 || type == -2 || type == 8 || type == 9 || type == 10 ||
         type == 17;
}

// The first key of the remaining types of the list, starting with typeIndex.
StorageStatus firstFromIndex(StorageHandle& h, int* foundType, std::string* name) {
  EnumerationState& e = h.enumeration;
  for (; e.typeIndex < e.types.size(); ++e.typeIndex) {
    int type = e.types[e.typeIndex];
    bool found = false;
    ComponentKey key;
    // Non-strict search from the empty name finds the first key at or above (type, ""). A found
    // key of a different type is not accepted, and the loop moves on to the next type.
    if (StorageStatus rc = findKeyAfter(h, type, "", false, &found, &key)) return rc;
    if (found && key.type == type) {
      e.last = key;
      *foundType = key.type;
      *name = key.name;
      return kStatusOk;
    }
  }
  // Once every type is exhausted, the enumeration is marked inactive and SDNextComponent stops at
  // once.
  e.active = false;
  return kSDNoSuccessor;
}

}  // namespace

StorageStatus SDFirstComponent(StorageHandle& h, int type, int* foundType, std::string* name) {
  if (StorageStatus rc = checkOpen(h)) return rc;
  if (!enumerable(type)) return kSDWrongType;
  EnumerationState& e = h.enumeration;
  // Each call restarts the enumeration and discards any one in progress on this handle.
  e = {};
  if (!isAbstract(type)) e.types.push_back(type);
  addDescendants(type, &e.types);
  e.active = true;
  StorageStatus rc = firstFromIndex(h, foundType, name);
  // Running out of types on the first call means none of the listed types has a component.
  return rc == kSDNoSuccessor ? kSDNoSuchType : rc;
}

// The type list is fixed by SDFirstComponent. The type argument here is only validated.
StorageStatus SDNextComponent(StorageHandle& h, int type, int* foundType, std::string* name) {
  if (StorageStatus rc = checkOpen(h)) return rc;
  if (!enumerable(type)) return kSDWrongType;
  EnumerationState& e = h.enumeration;
  if (!e.active || e.typeIndex >= e.types.size()) return kSDNoSuccessor;
  bool found = false;
  ComponentKey key;
  // Strict search returns the key just above the last one reported.
  if (StorageStatus rc = findKeyAfter(h, e.last.type, e.last.name, true, &found, &key)) return rc;
  if (found && key.type == e.types[e.typeIndex]) {
    e.last = key;
    *foundType = key.type;
    *name = key.name;
    return kStatusOk;
  }
  // The next key belongs to another type, so the current type is finished.
  ++e.typeIndex;
  return firstFromIndex(h, foundType, name);
}

}  // namespace krv
