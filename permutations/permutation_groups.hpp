// The group tables and lookups of the numeric and Byte permutation
// libraries: their order structs are the comparisons their sorts use, with
// no address tie-break.  Numeric keys compare by the order images of
// kernel/numeric_order.hpp (Numeric_Address_Set::Compare_Keys): integers
// exactly; floating keys with -0 equal to +0, NaNs and malformed Real10
// values by the total order of their stored bits, so a NaN groups only with
// its own encoding and no key is ever loaded into the x87 unit.  Byte keys
// compare by the counter order of the counting sort.
#pragma once
#include <stdint.h>

#include "groups/group_families.hpp"
#include "groups/group_table.hpp"
#include "permutations/rankel_byte.hpp"
#include "permutations/rankel_numeric.hpp"

namespace permutations {

template <class Key, Direction D>
struct Numeric_Group_Order {
    using Set = Numeric_Address_Set<Key, D>;
    static constexpr bool Transitive = true;
    // Keys as the sort's comparisons form them (the 8-byte keys by halves,
    // without a branch): the walks keep a key they meet again loaded.
    using Loaded = typename Set::Loaded;
    static Loaded Load(const kernel::Compared_Fields&, uint32_t a) { return Set::Key_Of(a); }
    static bool Loaded_Equal(const Loaded& x, const Loaded& y) { return Set::Equal_Loaded(x, y); }
    static int Loaded_Compare(const Loaded& x, const Loaded& y) { return Set::Compare_Loaded(x, y); }
    static int Compare(const kernel::Compared_Fields&, uint32_t a, uint32_t b) { return Set::Compare_Keys(a, b); }
    static bool Equal(const kernel::Compared_Fields&, uint32_t a, uint32_t b) {
        return Set::Equal_Loaded(Set::Key_Of(a), Set::Key_Of(b));
    }
    // The group cut compares the stored bits, the floating zeros made one:
    // equal exactly when the images are, with less to form (Real10 keys
    // keep their image: their bytes 10 to 15 play no part).
    static auto Cut_Key(const kernel::Compared_Fields&, uint32_t a)
        requires(Key::Slot <= 8)
    {
        using Bits = typename Key::Image;
        const Bits bits = kernel::numeric_detail::Load<Bits>(a);
        if constexpr (__is_same(Key, Real4_Key) || __is_same(Key, Real8_Key))
            return Bits(bits << 1) == 0 ? Bits(0) : bits;
        else
            return bits;
    }
};

template <Direction D>
struct Byte_Group_Order {
    static constexpr bool Transitive = true;
    static int Compare(const kernel::Compared_Fields&, uint32_t a, uint32_t b) {
        return int(Rankel_Byte<D>::Counter(*At<const uint8_t>(a))) - int(Rankel_Byte<D>::Counter(*At<const uint8_t>(b)));
    }
    static bool Equal(const kernel::Compared_Fields&, uint32_t a, uint32_t b) {
        return *At<const uint8_t>(a) == *At<const uint8_t>(b);
    }
};

template <class Key> constexpr Key_Type Type_Of = Key_Byte;
template <> constexpr Key_Type Type_Of<Int4_Key> = Key_Int4;
template <> constexpr Key_Type Type_Of<Uint4_Key> = Key_Uint4;
template <> constexpr Key_Type Type_Of<Int8_Key> = Key_Int8;
template <> constexpr Key_Type Type_Of<Real4_Key> = Key_Real4;
template <> constexpr Key_Type Type_Of<Real8_Key> = Key_Real8;
template <> constexpr Key_Type Type_Of<Real10_Key> = Key_Real10;

template <class Key, Direction D>
using Numeric_Groups = lookups::Key_Groups<Numeric_Group_Order<Key, D>, Type_Of<Key>, D>;

template <Direction D>
using Byte_Groups = lookups::Key_Groups<Byte_Group_Order<D>, Key_Byte, D>;

}  // namespace permutations
