#include "app/MemoryPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace krv {

namespace {
std::uintptr_t pageSize() {
  static const std::uintptr_t size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return size;
}
}  // namespace

void prefaultPages(void* p, std::size_t size) {
  const std::uintptr_t page = pageSize();
  std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
  std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(page - 1);
  if (end <= begin) return;
  void* start = reinterpret_cast<void*>(begin);
  (void)::madvise(start, end - begin, MADV_HUGEPAGE);
  (void)::madvise(start, end - begin, MADV_POPULATE_WRITE);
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
