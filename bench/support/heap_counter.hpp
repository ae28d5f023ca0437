#pragma once

// Live heap bytes and their peak, kept by replacing the allocation
// functions, so a benchmark reports its own peak rather than the process's
// high-water mark. Include from exactly one file of a benchmark executable.

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace heap_counter {

inline std::atomic<std::size_t> live_bytes{0};
inline std::atomic<std::size_t> peak_bytes{0};

inline void note_allocated(void* block) {
  const std::size_t live = live_bytes += malloc_usable_size(block);
  std::size_t peak = peak_bytes.load();
  while (live > peak && !peak_bytes.compare_exchange_weak(peak, live)) {
  }
}

// Starts a measurement: the peak from here on, over what is live now.
inline std::size_t start() {
  const std::size_t before = live_bytes.load();
  peak_bytes = before;
  return before;
}

inline double peak_mib_since(std::size_t before) {
  return static_cast<double>(peak_bytes.load() - before) / (1 << 20);
}

}  // namespace heap_counter

void* operator new(std::size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block) throw std::bad_alloc();
  heap_counter::note_allocated(block);
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept {
  if (!block) return;
  heap_counter::live_bytes -= malloc_usable_size(block);
  std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
