#include "model/NodePool.h"

#include <array>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/MemoryPages.h"

#if defined(__SANITIZE_ADDRESS__)
#define KRV_NODE_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KRV_NODE_POOL_BYPASS 1
#endif
#endif

namespace krv {

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 512;  // bigger objects go to the general allocator
// Small systems take small chunks. Once the pool holds this much, the system is a large one
// and its chunks are large pages, mapped at once: first touch would cost a fault per 4 KiB page.
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::size_t kSmallChunks = 8;

struct Chunk {
  void* memory;
  bool large;
};

struct FreeSlot {
  FreeSlot* next;
};

struct Pool {
  std::array<FreeSlot*, kLargest / kGrain + 1> freeLists{};
  std::vector<Chunk> chunks;
  char* bump = nullptr;
  char* bumpEnd = nullptr;
  std::size_t live = 0;

  void* take(std::size_t rounded) {
    FreeSlot*& head = freeLists[rounded / kGrain];
    if (head) {
      FreeSlot* slot = head;
      head = slot->next;
      return slot;
    }
    if (static_cast<std::size_t>(bumpEnd - bump) < rounded) addChunk();
    void* p = bump;
    bump += rounded;
    return p;
  }

  void addChunk() {
    const bool large = chunks.size() >= kSmallChunks;
    const std::size_t bytes = large ? kLargePage : kChunkBytes;
    void* memory = large ? allocatePoolMemory(bytes) : std::malloc(bytes);
    if (!memory) throw std::bad_alloc();
    chunks.push_back({memory, large});
    bump = static_cast<char*>(memory);
    bumpEnd = bump + bytes;
  }

  void give(void* p, std::size_t rounded) {
    auto* slot = static_cast<FreeSlot*>(p);
    FreeSlot*& head = freeLists[rounded / kGrain];
    slot->next = head;
    head = slot;
  }

  // With no node left every slot is free, so the chunks can go back as a whole.
  void releaseAll() {
    for (const Chunk& chunk : chunks) {
      if (chunk.large)
        releasePoolMemory(chunk.memory, kLargePage);
      else
        std::free(chunk.memory);
    }
    chunks.clear();
    freeLists.fill(nullptr);
    bump = bumpEnd = nullptr;
  }
};

// Never destroyed: nodes held by static objects may be released after the end of main.
Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

std::size_t roundUp(std::size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }

#ifdef KRV_NODE_POOL_BYPASS
constexpr bool kBypass = true;
#else
constexpr bool kBypass = false;
#endif

}  // namespace

void* NodePool::allocate(std::size_t size) {
  Pool& p = pool();
  std::size_t rounded = roundUp(size);
  void* out = !kBypass && rounded <= kLargest ? p.take(rounded) : ::operator new(size);
  ++p.live;
  return out;
}

void NodePool::release(void* ptr, std::size_t size) noexcept {
  if (!ptr) return;
  Pool& p = pool();
  std::size_t rounded = roundUp(size);
  if (!kBypass && rounded <= kLargest)
    p.give(ptr, rounded);
  else
    ::operator delete(ptr);
  if (--p.live == 0) p.releaseAll();
}

std::size_t NodePool::liveCount() { return pool().live; }

}  // namespace krv
