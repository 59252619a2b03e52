// The permutation of keys that are already in order or in reverse order, in
// one read pass: the identity, or the reversed positions with every run of
// equal keys in input order.  Other input costs a few comparisons.  The
// permutation builders and the record sorts start with it.
#pragma once
#include <stdint.h>

#include "kernel/direction.hpp"
#include "kernel/input_order.hpp"

namespace kernel {

// load(i) gives the order image of key i (ascending order, < and ==).
// True when out now holds the stable permutation in direction D.
template <Direction D, class Load>
inline bool Presorted_Permutation(uint32_t n, Load load, uint32_t* out) {
    const Order_Scan scan = Scan_Order(n, load);
    const bool in_order = D == Direction::Inc ? scan.up : scan.down;
    const bool reversed = D == Direction::Inc ? scan.down : scan.up;
    if (in_order) {
        for (uint32_t i = 0; i < n; ++i) out[i] = i;
        return true;
    }
    if (!reversed) return false;
    Reverse_Keeping_Ties(
        n, [out](uint32_t k, uint32_t m) { out[k] = m; }, [&load](uint32_t a, uint32_t b) { return load(a) == load(b); });
    return true;
}

}  // namespace kernel
