// The component directory: B-tree shape, order of enumeration, look-up and deletion.
#include <map>
#include <random>
#include <set>

#include "StorageTestUtil.h"

namespace krv {
namespace {
using namespace test;

// KeyLess orders keys with the same compareKeys the directory is tested against, so a KeySet
// iterates in the order enumeration must produce. Keys that compare 0 collapse into one entry,
// which is how the random test tells a repeated name from a new one.
struct KeyLess {
  bool operator()(const ComponentKey& a, const ComponentKey& b) const {
    return compareKeys(a.type, a.name, b.type, b.name) < 0;
  }
};
using KeySet = std::set<ComponentKey, KeyLess>;

// Collects every key that SDFirstComponent and then SDNextComponent yield for type, reusing one
// ComponentKey as the output buffer. The loop stops at the first status that is not kStatusOk, and
// that status must be end of list or kSDNoSuchType, so any other failure is reported instead of
// passing as a short list.
std::vector<ComponentKey> enumerate(StorageHandle& h, int type) {
  std::vector<ComponentKey> out;
  ComponentKey k;
  StorageStatus rc = SDFirstComponent(h, type, &k.type, &k.name);
  while (rc == kStatusOk) {
    out.push_back(k);
    rc = SDNextComponent(h, type, &k.type, &k.name);
  }
  EXPECT_TRUE(rc == kSDNoSuccessor || rc == kSDNoSuchType) << rc;
  return out;
}

// Walks the tree: every non-root node holds 2 to 4 entries and every leaf lies at one depth.
void checkBalanced(StorageHandle& h, std::int32_t block, int depth, int* leafDepth) {
  // Reads the block's used-entry count from its header. Every block may hold at most 4 entries,
  // and only the root is allowed fewer than 2.
  const std::int64_t at = blockOffset(block);
  const std::int32_t count = intAt(h, at + kUsedOffset);
  EXPECT_LE(count, 4);
  if (block != h.root) {
    EXPECT_GE(count, 2) << "block " << block;
  }
  bool leaf = true;
  // A node with count entries has count + 1 child slots, and -1 marks an empty slot. A node whose
  // slots are all -1 is a leaf.
  for (int i = 0; i <= count; ++i) {
    std::int32_t child = intAt(h, at + kDirChildOffset + 4 * i);
    if (child == -1) continue;
    leaf = false;
    checkBalanced(h, child, depth + 1, leafDepth);
  }
  if (!leaf) return;
  // leafDepth starts at -1, so the first leaf reached fixes the depth. Every later leaf is
  // compared against that depth.
  if (*leafDepth < 0) *leafDepth = depth;
  EXPECT_EQ(depth, *leafDepth);
}

TEST(DirectoryTest, KeyOrder) {
  // Type is compared before name, so (8, "zzz") sorts before (9, "a") and a negative type sorts
  // first. Within one type a prefix sorts first, and 'Z' (0x5A) sorts before 'a' (0x61).
  EXPECT_LT(compareKeys(8, "zzz", 9, "a"), 0);
  EXPECT_LT(compareKeys(-4, "b", 8, "a"), 0);
  EXPECT_LT(compareKeys(9, "ab", 9, "abc"), 0);
  EXPECT_LT(compareKeys(9, "Z", 9, "a"), 0);
  EXPECT_LT(compareKeys(9, "a", 9, "\xe4"), 0);  // bytes compare unsigned
  EXPECT_EQ(compareKeys(9, "x", 9, "x"), 0);
}

TEST(DirectoryTest, FiveComponentsSplitTheRoot) {
  // A new file already holds two type-8 components. Three more make five keys, one more than a
  // block holds, so the root must split.
  auto h = newMemoryFile(StorageEncoding::kBinary);  // ObjectName and ObjectType exist
  for (const char* name : {"a", "b", "c"}) ASSERT_EQ(SDCreateComponent(*h, 9, name), kStatusOk);
  // After the split the root keeps 1 key and each of its two children keeps 2, for 1 + 2 + 2 = 5
  // keys.
  const std::int64_t root = blockOffset(h->root);
  ASSERT_EQ(intAt(*h, root + kUsedOffset), 1);
  for (int child = 0; child < 2; ++child) {
    std::int32_t block = intAt(*h, root + kDirChildOffset + 4 * child);
    EXPECT_EQ(intAt(*h, blockOffset(block) + kUsedOffset), 2);
  }
  std::string name;
  // In sorted order the keys are (8 ObjectName) (8 ObjectType) (9 a) (9 b) (9 c), so the middle
  // key (9 a) is the one raised into the root.
  ASSERT_EQ(SDGetName(*h, h->root, 0, &name), kStatusOk);
  EXPECT_EQ(name, "a");  // keys: (8 ObjectName) (8 ObjectType) (9 a) (9 b) (9 c)
  // The root holds a single entry, so only index 0 is valid. Index 4 is refused with
  // kSDBTreeIndex.
  EXPECT_EQ(SDGetName(*h, h->root, 4, &name), kSDBTreeIndex);
}

TEST(DirectoryTest, EnumerationFollowsTheTypeHierarchy) {
  auto h = newMemoryFile(StorageEncoding::kBinary);
  // The components are created out of order, so the sorted results below come from the key order
  // and not from the order of insertion.
  const std::pair<int, const char*> made[] = {{17, "q"}, {10, "ov"}, {9, "b"}, {9, "a"}};
  for (auto [type, name] : made) ASSERT_EQ(SDCreateComponent(*h, type, name), kStatusOk);
  struct Case {
    int type;
    std::vector<std::string> expected;  // "type name"
  } cases[] = {
      {-2, {"8 ObjectName", "8 ObjectType", "9 a", "9 b", "10 ov", "17 q"}},
      {-3, {"8 ObjectName", "8 ObjectType", "9 a", "9 b", "10 ov", "17 q"}},
      {9, {"9 a", "9 b", "10 ov", "17 q"}},
      {10, {"10 ov"}},
      {8, {"8 ObjectName", "8 ObjectType"}},
      {-4, {}},
  };
  // As the table expects, -2 and -3 list everything and 9 also lists types 10 and 17. Type 10
  // lists only itself, type 8 lists only the two built-in components, and -4 lists nothing.
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const ComponentKey& k : enumerate(*h, c.type))
      got.push_back(std::to_string(k.type) + " " + k.name);
    EXPECT_EQ(got, c.expected) << "type " << c.type;
  }
  int t = 0;
  std::string n;
  // -4 gives kSDNoSuchType, which enumerate accepts as an empty result. 11 gives kSDWrongType,
  // which enumerate would report as a failure.
  EXPECT_EQ(SDFirstComponent(*h, -4, &t, &n), kSDNoSuchType);
  EXPECT_EQ(SDFirstComponent(*h, 11, &t, &n), kSDWrongType);
}

TEST(DirectoryTest, CreateDeleteRenameResults) {
  auto h = newMemoryFile(StorageEncoding::kBinary);
  // The second create of the same key is refused. The same name under another type is accepted,
  // and names may be at most 50 bytes long.
  EXPECT_EQ(SDCreateComponent(*h, 9, "a"), kStatusOk);
  EXPECT_EQ(SDCreateComponent(*h, 9, "a"), kSDAlreadyExists);
  EXPECT_EQ(SDCreateComponent(*h, 10, "a"), kStatusOk);  // the type is part of the key
  EXPECT_EQ(SDCreateComponent(*h, -4, "x"), kSDWrongType);
  EXPECT_EQ(SDCreateComponent(*h, 9, std::string(51, 'n')), kSDNameTooLong);
  EXPECT_EQ(SDCreateComponent(*h, 9, std::string(50, 'n')), kStatusOk);
  EXPECT_EQ(SDDeleteComponent(*h, 9, "zz"), kSDNonexisting);
  // A payload is stored under (9, "a") to show that a rename carries the data over to the new key.
  ASSERT_EQ(writeSequence(*h, 9, "a", bytesOf("payload")), kStatusOk);
  // A rename onto an existing key is refused, and so is a rename of a key that does not exist.
  EXPECT_EQ(SDRenameComponent(*h, 9, "a", std::string(50, 'n')), kSDAlreadyExists);
  EXPECT_EQ(SDRenameComponent(*h, 9, "nope", "b"), kSDNonexisting);
  ASSERT_EQ(SDRenameComponent(*h, 9, "a", "b"), kStatusOk);
  std::vector<std::uint8_t> back;
  EXPECT_EQ(readSequence(*h, 9, "a", &back), kSDNonexisting);
  ASSERT_EQ(readSequence(*h, 9, "b", &back), kStatusOk);
  EXPECT_EQ(back, bytesOf("payload"));
}

TEST(DirectoryTest, NamesThatASlotCannotHoldAreRefused) {
  auto bin = newMemoryFile(StorageEncoding::kBinary);
  auto asc = newMemoryFile(StorageEncoding::kAscii);
  // Each encoding refuses the byte its name slot cannot hold: binary refuses NUL and ascii refuses
  // a line feed. Each accepts the byte the other refuses.
  EXPECT_EQ(SDCreateComponent(*bin, 9, std::string("a\0b", 3)), kSDIllegalValue);
  EXPECT_EQ(SDCreateComponent(*asc, 9, "a\nb"), kSDIllegalValue);
  EXPECT_EQ(SDCreateComponent(*bin, 9, "a\nb"), kStatusOk);
  // Ascii accepts an empty name, and it comes back from enumeration unchanged.
  EXPECT_EQ(SDCreateComponent(*asc, 9, ""), kStatusOk);
  EXPECT_EQ(enumerate(*asc, 9).at(0).name, "");
}

// 1,000 components of random names and types, checked against a sorted reference through
// enumeration, look-up and the deletion of every other one.
TEST(DirectoryTest, ThousandRandomComponents) {
  const int types[] = {8, 9, 10, 17};
  for (auto encoding : {StorageEncoding::kBinary, StorageEncoding::kAscii}) {
    // The seed is fixed and reset for each encoding, so both encodings get the same names and any
    // failure reproduces.
    std::mt19937 rng(1234);
    auto h = newMemoryFile(encoding);
    // The reference starts with the two components every new file holds, so 1002 means 1000
    // distinct random keys.
    KeySet reference = {{8, "ObjectName"}, {8, "ObjectType"}};
    while (reference.size() < 1002) {
      // Names are 0 to 50 characters drawn from the 95 printable characters ' ' (32) to '~' (126).
      // That keeps within the length limit and avoids NUL and line feed. A repeated key must give
      // kSDAlreadyExists, and the loop goes on until 1000 distinct keys exist.
      ComponentKey k{types[rng() % 4], ""};
      for (std::size_t n = rng() % 51; n > 0; --n) k.name += static_cast<char>(' ' + rng() % 95);
      StorageStatus rc = SDCreateComponent(*h, k.type, k.name);
      ASSERT_EQ(rc, reference.count(k) ? kSDAlreadyExists : kStatusOk);
      reference.insert(k);
    }
    auto listed = enumerate(*h, -2);
    ASSERT_EQ(listed.size(), reference.size());
    EXPECT_TRUE(std::equal(listed.begin(), listed.end(), reference.begin(),
                           [](auto& a, auto& b) { return a.type == b.type && a.name == b.name; }));

    KeySet kept, removed;
    bool drop = false;
    // Keeps the type-8 names beginning "Object" and deletes every other remaining key in sorted
    // order. drop flips before the test, so the first such key is deleted, the second kept, and so
    // on.
    for (const ComponentKey& k : reference) {
      if (k.type == 8 && k.name.starts_with("Object")) {
        kept.insert(k);
        continue;
      }
      if ((drop = !drop)) {
        ASSERT_EQ(SDDeleteComponent(*h, k.type, k.name), kStatusOk) << k.name;
        removed.insert(k);
      } else {
        kept.insert(k);
      }
    }
    listed = enumerate(*h, -2);
    ASSERT_EQ(listed.size(), kept.size());
    EXPECT_TRUE(std::equal(listed.begin(), listed.end(), kept.begin(),
                           [](auto& a, auto& b) { return a.type == b.type && a.name == b.name; }));
    int leafDepth = -1;
    // After roughly 500 deletions the tree must still obey the bounds on node size and the single
    // leaf depth.
    checkBalanced(*h, h->root, 0, &leafDepth);
    // block only receives lookupComponent's output and is never checked.
    std::int32_t block = 0;
    for (const ComponentKey& k : kept)
      EXPECT_EQ(lookupComponent(*h, k.type, k.name, &block), kStatusOk);
    for (const ComponentKey& k : removed)
      EXPECT_EQ(lookupComponent(*h, k.type, k.name, &block), kSDNonexisting);

    // Freed blocks come back before the file grows.
    const std::int32_t highest = h->highest;
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(SDCreateComponent(*h, 9, "again" + std::to_string(i)), kStatusOk);
    EXPECT_EQ(h->highest, highest);

    // Deleting everything leaves an empty directory.
    for (const ComponentKey& k : enumerate(*h, -2))
      ASSERT_EQ(SDDeleteComponent(*h, k.type, k.name), kStatusOk);
    // Once the last component is deleted, root becomes -1.
    EXPECT_EQ(h->root, -1);
  }
}

}  // namespace
}  // namespace krv
