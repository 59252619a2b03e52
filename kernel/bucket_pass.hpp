// The counting bucket pass shared by the address-sorting families: clear the
// counters, count every item into its counter, turn the counts into bucket
// starts in counter order and scatter the item addresses in input order.
// Afterwards every counter holds its bucket's end.
#pragma once
#include <stdint.h>

#include "kernel/frame.hpp"

namespace kernel {

// n items of `width` bytes from `data`; bucket(item's own address) gives its
// counter among `counters` at the start of the workspace; the address written
// to `out` is the item's address plus item_offset.
template <class Bucket>
inline void Scatter_Addresses(uint32_t workspace, uint32_t counters, uint32_t data, uint32_t n, uint32_t width,
                              uint32_t item_offset, uint32_t out, Bucket bucket) {
    uint32_t* const counter = At<uint32_t>(workspace);
    Clear_Counters(workspace, counters * 4);
    uint32_t item = data;
    for (uint32_t i = 0; i < n; ++i, item += width) ++counter[bucket(item)];
    uint32_t r = out;
    for (uint32_t c = 0; c < counters; ++c) {
        const uint32_t k = counter[c];
        counter[c] = r;
        r += 4 * k;
    }
    item = data;
    for (uint32_t i = 0; i < n; ++i, item += width) {
        uint32_t& slot = counter[bucket(item)];
        *At<uint32_t>(slot) = item + item_offset;
        slot += 4;
    }
}

}  // namespace kernel
