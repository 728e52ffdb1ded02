#include "model/NodePool.h"

#include <array>
#include <cstdlib>
#include <new>
#include <vector>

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
constexpr std::size_t kChunkBytes = 256 * 1024;

struct FreeSlot {
  FreeSlot* next;
};

struct Pool {
  std::array<FreeSlot*, kLargest / kGrain + 1> freeLists{};
  std::vector<void*> chunks;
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
    if (static_cast<std::size_t>(bumpEnd - bump) < rounded) {
      void* chunk = std::malloc(kChunkBytes);
      if (!chunk) throw std::bad_alloc();
      chunks.push_back(chunk);
      bump = static_cast<char*>(chunk);
      bumpEnd = bump + kChunkBytes;
    }
    void* p = bump;
    bump += rounded;
    return p;
  }

  void give(void* p, std::size_t rounded) {
    auto* slot = static_cast<FreeSlot*>(p);
    FreeSlot*& head = freeLists[rounded / kGrain];
    slot->next = head;
    head = slot;
  }

  // With no node left every slot is free, so the chunks can go back as a whole.
  void releaseAll() {
    for (void* chunk : chunks) std::free(chunk);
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
