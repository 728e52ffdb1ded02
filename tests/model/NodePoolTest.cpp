// The node pool across its small and large chunks: every block it hands out is its own (no two
// overlap, none is cut short at a chunk's end), freed blocks are handed out again, and a pool
// emptied of nodes starts over.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/NodePool.h"

namespace krv {
namespace {

struct Block {
  void* p;
  std::size_t size;
  unsigned char mark;
};

void fill(const Block& b) { std::memset(b.p, b.mark, b.size); }

// The first differing block, or -1.
long firstSpoilt(const std::vector<Block>& blocks) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto* bytes = static_cast<const unsigned char*>(blocks[i].p);
    for (std::size_t k = 0; k < blocks[i].size; ++k)
      if (bytes[k] != blocks[i].mark) return static_cast<long>(i);
  }
  return -1;
}

TEST(NodePool, BlocksStayApartAcrossSmallAndLargeChunks) {
  // Node sizes of the tree, a size that is not a multiple of the grain, and the largest pooled.
  const std::size_t sizes[] = {136, 200, 216, 40, 512, 17};
  // Far more than the small chunks hold (2 MiB in all), so most blocks come from large ones.
  constexpr int kRounds = 12000;
  ASSERT_EQ(NodePool::liveCount(), 0u);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "fresh pool" : "pool emptied and filled again");
    std::vector<Block> blocks;
    for (int i = 0; i < kRounds; ++i)
      for (std::size_t size : sizes) {
        blocks.push_back(
            {NodePool::allocate(size), size, static_cast<unsigned char>(blocks.size() * 7 + 1)});
        fill(blocks.back());
      }
    EXPECT_EQ(firstSpoilt(blocks), -1);
    EXPECT_EQ(NodePool::liveCount(), blocks.size());
    // Every other block goes back and is taken again, with a new mark.
    for (std::size_t i = 0; i < blocks.size(); i += 2)
      NodePool::release(blocks[i].p, blocks[i].size);
    for (std::size_t i = 0; i < blocks.size(); i += 2) {
      blocks[i].p = NodePool::allocate(blocks[i].size);
      blocks[i].mark = static_cast<unsigned char>(blocks[i].mark + 3);
      fill(blocks[i]);
    }
    EXPECT_EQ(firstSpoilt(blocks), -1);
    for (const Block& b : blocks) NodePool::release(b.p, b.size);
    EXPECT_EQ(NodePool::liveCount(), 0u);
  }
}

}  // namespace
}  // namespace krv
