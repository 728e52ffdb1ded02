// Memory that is about to be filled at once: touching its pages one by one costs a page fault
// each (about 11 us on a virtual machine), a third of reading a large system.
#pragma once

#include <cstddef>

namespace krv {

// Asks for large pages where the kernel gives them and maps the pages of [p, p + size) in one
// call, so that writing them raises no faults. Only the whole pages inside the range are
// touched; failures only leave the faults to come.
void prefaultPages(void* p, std::size_t size);

// Memory for a pool that fills it soon, aligned to a large page and of whole large pages; null
// when none is left. Give it back with releasePoolMemory.
void* allocatePoolMemory(std::size_t size);
void releasePoolMemory(void* p, std::size_t size);

// Readies the heap for about bytes of small blocks to come (a large system's names, paths and
// lists): the heap grows by that much at once and the part is marked for large pages, so that
// filling it raises a fault per large page rather than per page. The first time, the heap is
// also taken up to a large page's boundary, below which large pages cannot cover it. Nothing is
// touched here; only what is filled becomes resident. Does nothing under a sanitizer or without
// glibc.
void prepareHeapFor(std::size_t bytes);

// The size of a large page (2 MiB on x86-64); pools size their chunks in it.
constexpr std::size_t kLargePage = std::size_t(2) << 20;

}  // namespace krv
