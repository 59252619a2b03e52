/*
 * Maps read-write memory between two no-access pages and places the data against one of them, so
 * any access that runs off that edge faults. The constructor maps the block, protects its first
 * and last page and picks the data offset. The destructor releases the whole mapping. Map aborts
 * if the system refuses the memory.
 */
#include "support/guard.hpp"

#include <stdlib.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace support {

namespace {
constexpr size_t Page = 4096;

uint8_t* Map(size_t bytes) {
#if defined(_WIN32)
    void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr) abort();
    return static_cast<uint8_t*>(p);
#else
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) abort();
    return static_cast<uint8_t*>(p);
#endif
}

void Protect(uint8_t* page) {
#if defined(_WIN32)
    DWORD old;
    VirtualProtect(page, Page, PAGE_NOACCESS, &old);
#else
    mprotect(page, Page, PROT_NONE);
#endif
}
}  // namespace

Guarded_Block::Guarded_Block(size_t bytes, Placement placement) : bytes_(bytes) {
    // The size is rounded up to whole pages. For example, 5000 bytes gives 8192 inner bytes and a
    // 16384-byte mapping. With 0 bytes the two guard pages sit next to each other.
    const size_t inner = (bytes + Page - 1) / Page * Page;
    mapped_ = inner + 2 * Page;
    base_ = Map(mapped_);
    Protect(base_);
    Protect(base_ + Page + inner);
    // With Against_End the data ends exactly at the upper guard page. For 5000 bytes it starts at
    // base_ + 4096 + 3192.
    data_ = placement == Placement::Against_Start ? base_ + Page : base_ + Page + inner - bytes;
}

Guarded_Block::~Guarded_Block() {
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, mapped_);
#endif
}

}  // namespace support
