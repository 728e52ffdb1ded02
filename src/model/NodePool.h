// Storage for document-tree nodes. A large system is read as a hundred thousand nodes of a few
// sizes; taking them from chunks through one free list per size is several times cheaper than
// the general allocator and keeps neighbours in the tree close in memory.
//
// The model lives on the main thread only, so the pool takes no lock. When the last node is
// released the chunks go back to the system. Under AddressSanitizer nodes go to the general
// allocator so that a use after free is still caught.
#pragma once

#include <cstddef>

namespace krv {

class NodePool {
 public:
  static void* allocate(std::size_t size);
  static void release(void* p, std::size_t size) noexcept;
  // Nodes alive now; for tests and the memory benchmark.
  static std::size_t liveCount();
};

}  // namespace krv
