#include "app/MemoryPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/Sanitized.h"

#if defined(__GLIBC__) && !KRV_SANITIZED
#define KRV_OWN_HEAP 1
#else
#define KRV_OWN_HEAP 0
#endif

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace krv {

namespace {
std::uintptr_t pageSize() {
  static const std::uintptr_t size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// Gives the whole pages inside [p, p + size) advice; false when there are none.
bool advisePages(void* p, std::size_t size, int advice) {
  const std::uintptr_t page = pageSize();
  std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
  std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(page - 1);
  if (end <= begin) return false;
  (void)::madvise(reinterpret_cast<void*>(begin), end - begin, advice);
  return true;
}
}  // namespace

void prefaultPages(void* p, std::size_t size) {
  if (advisePages(p, size, MADV_HUGEPAGE)) (void)advisePages(p, size, MADV_POPULATE_WRITE);
}

void prepareHeapFor(std::size_t bytes) {
#if KRV_OWN_HEAP
  // glibc serves a block from the heap's top only below its mapping threshold, which it takes
  // up to 32 MiB on 64-bit systems.
  constexpr std::size_t kMostFromTop = (std::size_t(32) << 20) - 2 * kLargePage;
  bytes = std::min(bytes, kMostFromTop);
  if (bytes < kLargePage) return;
  constexpr int kDefaultMmapThreshold = 128 * 1024;
  // The block asked for below is a large page bigger than bytes; both thresholds leave room.
  const auto threshold = static_cast<int>(bytes + 2 * kLargePage);
  if (mallopt(M_MMAP_THRESHOLD, threshold) != 1) return;
  // Freed, the block goes back to the top, which stays the heap's instead of going back to the
  // kernel.
  (void)mallopt(M_TRIM_THRESHOLD, threshold);
  void* block = std::malloc(bytes + kLargePage);
  if (block) {
    // Large pages cover only the aligned part of the heap, and the heap starts wherever the
    // program's data ends: what is filled below the first boundary faults a page at a time, up
    // to 512 faults. The first time, a block that is never touched takes the heap up to the
    // boundary, so that what comes next starts on a large page.
    static bool aligned = false;
    auto at = reinterpret_cast<std::uintptr_t>(block);
    std::uintptr_t boundary = (at + kLargePage - 1) & ~(kLargePage - 1);
    // Advised before anything is written there: a page touched first makes its whole large
    // page fault a page at a time.
    (void)advisePages(block, bytes + kLargePage, MADV_HUGEPAGE);
    std::free(block);
    constexpr std::size_t kChunkHeader = 2 * sizeof(std::size_t);
    if (!aligned && boundary - at > 4 * kChunkHeader) {
      void* spacer = std::malloc(boundary - at - kChunkHeader);
      // Served from the top, where the block was, it ends at the boundary; from anywhere else
      // it is of no use and goes back.
      if (spacer == block)
        aligned = true;
      else
        std::free(spacer);
    }
  }
  (void)mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
#else
  (void)bytes;
#endif
}

void* allocatePoolMemory(std::size_t size) {
  // Mapped with a large page's worth to spare, then trimmed to the aligned part.
  const std::size_t mapped = size + kLargePage;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (base + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > base) ::munmap(raw, aligned - base);
  const std::uintptr_t tail = aligned + size;
  if (base + mapped > tail) ::munmap(reinterpret_cast<void*>(tail), base + mapped - tail);
  void* out = reinterpret_cast<void*>(aligned);
  prefaultPages(out, size);
  return out;
}

void releasePoolMemory(void* p, std::size_t size) {
  if (p) ::munmap(p, size);
}

}  // namespace krv
