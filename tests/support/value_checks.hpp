// The check tables of the value sorts, shared by every family with their
// argument lists: Plainsort_<T>_<Dir>(control, shape, source, destination)
// and Homesort_<T>_<Dir>(factor, [callback,] control, shape, data), items of
// a given size.  Each row passes every earlier check and fails its own.
#pragma once
#include <stdint.h>

#include <string>

namespace support {

// Fabricated addresses: the checks compare them and touch no memory.
constexpr uint32_t Ws = 0x10000000u, Src = 0x20000000u, Dst = 0x30000000u, N = 100;

// Walks the out-of-place table and the rows of what it accepts.
void Walk_Plain(const std::string& library, uint32_t size);

// Walks the in-place table; a callback library gets callback as its second
// argument (its own null check comes before this table).
void Walk_Home(const std::string& library, uint32_t size, uint32_t callback = 0);

}  // namespace support
