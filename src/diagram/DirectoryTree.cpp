// The component directory: a B-tree of order 5 whose nodes are blocks. Keys are ordered by type
// (signed), then by name (unsigned bytes, a prefix first). Every walk is bounded by the number of
// blocks the file holds, so a tree with a cycle or a bogus depth ends in 2204.
#include <algorithm>
#include <cstring>

#include "diagram/StorageInternal.h"

namespace krv {
namespace {

// One directory key with the block its component's data starts at; -1 while unset.
struct DirEntry {
  int type = 0;
  std::string name;
  std::int32_t data = -1;
};

// In-memory form of one directory block. The raw image is kept so that writeNode overwrites only
// the slots, counts and child links it manages.
struct DirNode {
  std::int32_t block = -1;
  BlockImage image{};
  std::vector<DirEntry> entries;
  std::vector<std::int32_t> children;  // entries.size() + 1
};

// An ASCII handle ends a name at a newline and any other handle at a NUL, so a binary name has at
// most kSlotSize - 1 bytes.
std::string decodeSlot(const StorageHandle& h, const std::uint8_t* slot) {
  if (!h.ascii) {
    std::size_t n = 0;
    while (n < kSlotSize - 1 && slot[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(slot), n);
  }
  const void* lf = std::memchr(slot, '\n', kSlotSize);
  // An ASCII slot without a newline is warned about and read as its first kSlotSize - 1 bytes.
  if (!lf) {
    storageWarning("Error mybe ocured in SDGetName ");
    return std::string(reinterpret_cast<const char*>(slot), kSlotSize - 1);
  }
  return std::string(reinterpret_cast<const char*>(slot),
                     static_cast<const std::uint8_t*>(lf) - slot);
}

// Fills the slot first, then writes the name with a terminator after it and another in the last
// byte. The name plus its terminator must fit in kSlotSize.
void encodeSlot(const StorageHandle& h, std::string_view name, std::uint8_t* slot) {
  fillFiller(h.ascii, slot, kSlotSize);
  std::memcpy(slot, name.data(), name.size());
  slot[name.size()] = h.ascii ? '\n' : 0;
  slot[kSlotSize - 1] = h.ascii ? '\n' : 0;
}

// Looking up the few standard components of a file reads the same top blocks each time; a
// handle that only reads keeps them.
constexpr std::size_t kDirectoryCacheBlocks = 8;

// Caches only in read mode, since a handle that writes could change a cached block. The first
// kDirectoryCacheBlocks distinct blocks read stay cached, and none is ever evicted.
StorageStatus readDirectoryBlock(StorageHandle& h, std::int32_t block, BlockImage* image) {
  if (h.mode != kSDModeRead) return readBlock(h, block, image);
  for (const auto& [cached, cachedImage] : h.directoryCache) {
    if (cached == block) {
      *image = cachedImage;
      return kStatusOk;
    }
  }
  if (StorageStatus rc = readBlock(h, block, image)) return rc;
  if (h.directoryCache.size() < kDirectoryCacheBlocks) h.directoryCache.emplace_back(block, *image);
  return kStatusOk;
}

StorageStatus readNode(StorageHandle& h, std::int32_t block, DirNode* node) {
  node->block = block;
  if (StorageStatus rc = readDirectoryBlock(h, block, &node->image)) return rc;
  std::int32_t count = 0;
  if (StorageStatus rc = blockInt(h, node->image, kUsedOffset, &count)) return rc;
  // A count outside 0..kMaxEntries ends as kSDBTreeIndex before any slot is decoded.
  if (count < 0 || count > kMaxEntries) return kSDBTreeIndex;
  node->entries.assign(count, {});
  // A node with count entries has count + 1 child links, where -1 means no subtree.
  node->children.assign(count + 1, -1);
  for (int i = 0; i < count; ++i) {
    DirEntry& e = node->entries[i];
    e.name = decodeSlot(h, node->image.data() + kSlotSize * i);
    if (StorageStatus rc = blockInt(h, node->image, kDirTypeOffset + 4 * i, &e.type)) return rc;
    if (StorageStatus rc = blockInt(h, node->image, kDirDataOffset + 4 * i, &e.data)) return rc;
  }
  for (int i = 0; i <= count; ++i) {
    if (StorageStatus rc = blockInt(h, node->image, kDirChildOffset + 4 * i, &node->children[i]))
      return rc;
  }
  return kStatusOk;
}

StorageStatus writeNode(StorageHandle& h, DirNode& node) {
  const int count = static_cast<int>(node.entries.size());
  BlockImage& img = node.image;
  // Every slot up to kMaxEntries is rewritten. Unused slots get filler, type 0 and data -1, and
  // unused child links get -1, so no stale key survives when a node shrinks.
  for (int i = 0; i < kMaxEntries; ++i) {
    bool used = i < count;
    if (used) {
      encodeSlot(h, node.entries[i].name, img.data() + kSlotSize * i);
    } else {
      fillFiller(h.ascii, img.data() + kSlotSize * i, kSlotSize);
    }
    if (StorageStatus rc =
            setBlockInt(h, &img, kDirTypeOffset + 4 * i, used ? node.entries[i].type : 0))
      return rc;
    if (StorageStatus rc =
            setBlockInt(h, &img, kDirDataOffset + 4 * i, used ? node.entries[i].data : -1))
      return rc;
  }
  for (int i = 0; i <= kMaxEntries; ++i) {
    std::int32_t child = i <= count ? node.children[i] : -1;
    if (StorageStatus rc = setBlockInt(h, &img, kDirChildOffset + 4 * i, child)) return rc;
  }
  // The used count goes in last, then the whole image is written to the node's block.
  if (StorageStatus rc = setBlockInt(h, &img, kUsedOffset, count)) return rc;
  return writeBlock(h, node.block, img);
}

// A fresh node owns a newly allocated block with no entries, a single empty child link and a next
// link of -1.
StorageStatus newNode(StorageHandle& h, DirNode* node) {
  if (StorageStatus rc = allocateBlock(h, &node->block)) return rc;
  fillFiller(h.ascii, node->image.data(), kBlockSize);
  if (StorageStatus rc = setBlockInt(h, &node->image, kNextOffset, -1)) return rc;
  node->entries.clear();
  node->children.assign(1, -1);
  return kStatusOk;
}

// The header is written before h.root changes, so a failed write leaves the handle on the old
// root.
StorageStatus setRoot(StorageHandle& h, std::int32_t root) {
  if (StorageStatus rc = writeHeaderInt(h, kRootOffset, root)) return rc;
  h.root = root;
  return kStatusOk;
}

int compareEntry(const DirEntry& e, int type, std::string_view name) {
  return compareKeys(e.type, e.name, type, name);
}

// Position of the first entry not below the key; *equal tells whether it matches.
std::size_t findSlot(const DirNode& node, int type, std::string_view name, bool* equal) {
  std::size_t i = 0;
  while (i < node.entries.size() && compareEntry(node.entries[i], type, name) < 0) ++i;
  *equal = i < node.entries.size() && compareEntry(node.entries[i], type, name) == 0;
  return i;
}

struct PathStep {
  std::int32_t block;
  std::size_t index;  // child taken
};

// Descends towards the key, recording the nodes passed. *node ends as the node holding the key
// (*equal true, *index its entry) or the last node reached.
StorageStatus descend(StorageHandle& h, int type, std::string_view name,
                      std::vector<PathStep>* path, DirNode* node, std::size_t* index, bool* equal) {
  // path receives only the ancestors of the final node, each with the child index taken;
  // splitUpwards and rebalance use it to climb back.
  std::int32_t block = h.root;
  for (;;) {
    // A depth beyond the file's block count can only come from a cycle or broken links.
    if (static_cast<std::int64_t>(path->size()) > blockBound(h)) return kSDBTreeIndex;
    if (StorageStatus rc = readNode(h, block, node)) return rc;
    *index = findSlot(*node, type, name, equal);
    std::int32_t child = node->children[*index];
    // Stops at the key, or where the next child is -1, which is the leaf position an insert would
    // use.
    if (*equal || child == -1) return kStatusOk;
    path->push_back({block, *index});
    block = child;
  }
}

StorageStatus splitUpwards(StorageHandle& h, DirNode& node, std::vector<PathStep>& path) {
  // Example: a node with entries e0..e4 keeps e0 and e1 with children 0..2. e2 moves up, and e3
  // and e4 with children 3..5 go to the new right node.
  while (node.entries.size() > kMaxEntries) {
    DirNode right;
    if (StorageStatus rc = newNode(h, &right)) return rc;
    DirEntry middle = node.entries[2];
    right.entries.assign(node.entries.begin() + 3, node.entries.end());
    right.children.assign(node.children.begin() + 3, node.children.end());
    node.entries.resize(2);
    node.children.resize(3);
    // Both halves are written before their parent is touched.
    if (StorageStatus rc = writeNode(h, right)) return rc;
    if (StorageStatus rc = writeNode(h, node)) return rc;
    // Splitting the root adds a level: a new root holds only the middle key.
    if (path.empty()) {
      DirNode root;
      if (StorageStatus rc = newNode(h, &root)) return rc;
      root.entries = {middle};
      root.children = {node.block, right.block};
      if (StorageStatus rc = writeNode(h, root)) return rc;
      return setRoot(h, root.block);
    }
    PathStep up = path.back();
    path.pop_back();
    // The parent is read again and takes the middle key at the index descended through, with the
    // right node as the child after it. The loop repeats if the parent now overflows.
    if (StorageStatus rc = readNode(h, up.block, &node)) return rc;
    if (up.index > node.entries.size()) return kSDBTreeIndex;
    node.entries.insert(node.entries.begin() + up.index, middle);
    node.children.insert(node.children.begin() + up.index + 1, right.block);
  }
  // Reached when the last changed node fits; that node has not been written yet.
  return writeNode(h, node);
}

// Refills a node left with fewer than two entries from a sibling, or merges it with one; goes
// up while parents underflow. An emptied root hands over to its first child.
StorageStatus rebalance(StorageHandle& h, DirNode& node, std::vector<PathStep>& path) {
  while (!path.empty() && node.entries.size() < 2) {
    PathStep up = path.back();
    path.pop_back();
    DirNode parent, sibling;
    if (StorageStatus rc = readNode(h, up.block, &parent)) return rc;
    // If the parent does not match the recorded step, rebalancing stops and the node is just
    // stored.
    if (up.index >= parent.children.size() || parent.entries.empty()) return writeNode(h, node);
    // The left sibling is preferred; only a leftmost child works with its right sibling. sep is
    // the parent key between the two.
    bool leftSibling = up.index > 0;
    std::size_t sep = leftSibling ? up.index - 1 : up.index;
    std::int32_t sibBlock = parent.children[leftSibling ? up.index - 1 : up.index + 1];
    if (sibBlock == -1) return writeNode(h, node);
    if (StorageStatus rc = readNode(h, sibBlock, &sibling)) return rc;
    // Borrowing needs the sibling to keep at least two entries. With a sibling of three and a node
    // of one, both end with two, as one key rotates through the parent.
    if (sibling.entries.size() > 2) {
      if (leftSibling) {
        node.entries.insert(node.entries.begin(), parent.entries[sep]);
        node.children.insert(node.children.begin(), sibling.children.back());
        parent.entries[sep] = sibling.entries.back();
        sibling.entries.pop_back();
        sibling.children.pop_back();
      } else {
        node.entries.push_back(parent.entries[sep]);
        node.children.push_back(sibling.children.front());
        parent.entries[sep] = sibling.entries.front();
        sibling.entries.erase(sibling.entries.begin());
        sibling.children.erase(sibling.children.begin());
      }
      if (StorageStatus rc = writeNode(h, sibling)) return rc;
      if (StorageStatus rc = writeNode(h, node)) return rc;
      return writeNode(h, parent);
    }
    // A merge gives left the separator plus all of right's entries and children: one entry, the
    // separator and two entries make four. The right block is freed, and the parent, now one key
    // shorter, is checked next.
    DirNode& left = leftSibling ? sibling : node;
    DirNode& right = leftSibling ? node : sibling;
    left.entries.push_back(parent.entries[sep]);
    left.entries.insert(left.entries.end(), right.entries.begin(), right.entries.end());
    left.children.insert(left.children.end(), right.children.begin(), right.children.end());
    parent.entries.erase(parent.entries.begin() + sep);
    parent.children.erase(parent.children.begin() + sep + 1);
    if (StorageStatus rc = writeNode(h, left)) return rc;
    if (StorageStatus rc = freeSingleBlock(h, right.block)) return rc;
    node = std::move(parent);
  }
  // A root emptied by merges hands over to its only child and its block is freed.
  if (path.empty() && node.entries.empty() && node.block == h.root) {
    if (StorageStatus rc = setRoot(h, node.children[0])) return rc;
    return freeSingleBlock(h, node.block);
  }
  return writeNode(h, node);
}

}  // namespace

// Keys order by type as a signed int, then by bytes, with a prefix first: (5,"ab") < (5,"abc") <
// (6,"a"), and a byte 0xE9 sorts after 'z'.
int compareKeys(int typeA, std::string_view nameA, int typeB, std::string_view nameB) {
  if (typeA != typeB) return typeA < typeB ? -1 : 1;
  std::size_t n = std::min(nameA.size(), nameB.size());
  int c = n ? std::memcmp(nameA.data(), nameB.data(), n) : 0;  // memcmp compares unsigned
  if (c != 0) return c < 0 ? -1 : 1;
  if (nameA.size() == nameB.size()) return 0;
  return nameA.size() < nameB.size() ? -1 : 1;
}

StorageStatus lookupComponent(StorageHandle& h, int type, std::string_view name,
                              std::int32_t* dataBlock) {
  // An empty tree has root -1.
  if (h.root == -1) return kSDNonexisting;
  std::vector<PathStep> path;
  DirNode node;
  std::size_t index = 0;
  bool equal = false;
  if (StorageStatus rc = descend(h, type, name, &path, &node, &index, &equal)) return rc;
  if (!equal) return kSDNonexisting;
  *dataBlock = node.entries[index].data;
  return kStatusOk;
}

StorageStatus insertComponent(StorageHandle& h, int type, std::string_view name,
                              std::int32_t dataBlock) {
  DirEntry entry{type, std::string(name), dataBlock};
  DirNode node;
  // The first key of an empty tree becomes a one-entry root with two empty subtrees.
  if (h.root == -1) {
    if (StorageStatus rc = newNode(h, &node)) return rc;
    node.entries = {entry};
    node.children = {-1, -1};
    if (StorageStatus rc = writeNode(h, node)) return rc;
    return setRoot(h, node.block);
  }
  std::vector<PathStep> path;
  std::size_t index = 0;
  bool equal = false;
  if (StorageStatus rc = descend(h, type, name, &path, &node, &index, &equal)) return rc;
  // A duplicate is refused as kSDAlreadyExists and the tree is left unchanged.
  if (equal) return kSDAlreadyExists;
  // descend ended at a leaf position, so the new key gets an empty subtree after it, and
  // splitUpwards handles any overflow.
  node.entries.insert(node.entries.begin() + index, entry);
  node.children.insert(node.children.begin() + index + 1, -1);
  return splitUpwards(h, node, path);
}

StorageStatus removeComponent(StorageHandle& h, int type, std::string_view name,
                              std::int32_t* dataBlock) {
  if (h.root == -1) return kSDNonexisting;
  std::vector<PathStep> path;
  DirNode node;
  std::size_t index = 0;
  bool equal = false;
  if (StorageStatus rc = descend(h, type, name, &path, &node, &index, &equal)) return rc;
  if (!equal) return kSDNonexisting;
  *dataBlock = node.entries[index].data;
  // The empty link beside the entry is the one removed: the left one if it is empty, otherwise the
  // right.
  if (node.children[index] == -1 || node.children[index + 1] == -1) {
    // At a leaf (or beside a missing subtree): drop the entry with its empty side.
    std::size_t drop = node.children[index] == -1 ? index : index + 1;
    node.entries.erase(node.entries.begin() + index);
    node.children.erase(node.children.begin() + drop);
    return rebalance(h, node, path);
  }
  // Inside the tree: the largest key of the left subtree takes the entry's place.
  DirNode holder = node;
  // The holder's own step is pushed so that rebalance can climb back through it.
  path.push_back({node.block, index});
  std::int32_t block = node.children[index];
  // Follows the last child link down to the rightmost node of the left subtree.
  for (;;) {
    if (static_cast<std::int64_t>(path.size()) > blockBound(h)) return kSDBTreeIndex;
    if (StorageStatus rc = readNode(h, block, &node)) return rc;
    std::int32_t last = node.children.back();
    if (last == -1) break;
    path.push_back({block, node.entries.size()});
    block = last;
  }
  // An empty node at the bottom cannot supply a predecessor, so the tree is treated as broken.
  if (node.entries.empty()) return kSDBTreeIndex;
  holder.entries[index] = node.entries.back();
  // holder is written before rebalance, which may read the same block again as a parent and must
  // see the replaced key.
  if (StorageStatus rc = writeNode(h, holder)) return rc;
  node.entries.pop_back();
  // The predecessor came from a leaf, so its trailing -1 link is dropped with it.
  node.children.pop_back();
  return rebalance(h, node, path);
}

// Finds the next key after (type, name): with strict it is the first greater key, otherwise the
// first key not less. Each level records its first qualifying entry and descends to the left of
// it, so a deeper and smaller candidate replaces a higher one.
StorageStatus findKeyAfter(StorageHandle& h, int type, std::string_view name, bool strict,
                           bool* found, ComponentKey* key) {
  *found = false;
  std::int32_t block = h.root;
  DirNode node;
  for (std::int64_t depth = 0; block != -1; ++depth) {
    if (depth > blockBound(h)) return kSDBTreeIndex;
    if (StorageStatus rc = readNode(h, block, &node)) return rc;
    std::size_t i = 0;
    while (i < node.entries.size()) {
      int c = compareEntry(node.entries[i], type, name);
      if (c > 0 || (c == 0 && !strict)) break;
      ++i;
    }
    if (i < node.entries.size()) {
      *found = true;
      key->type = node.entries[i].type;
      key->name = node.entries[i].name;
    }
    block = node.children[i];
  }
  return kStatusOk;
}

// Decodes one slot of any block directly. Only the slot index is range-checked, not the block's
// used count.
StorageStatus SDGetName(StorageHandle& h, int block, int index, std::string* name) {
  if (StorageStatus rc = checkOpen(h)) return rc;
  if (index < 0 || index >= kMaxEntries) return kSDBTreeIndex;
  BlockImage image;
  if (StorageStatus rc = readBlock(h, block, &image)) return rc;
  *name = decodeSlot(h, image.data() + kSlotSize * index);
  return kStatusOk;
}

}  // namespace krv
