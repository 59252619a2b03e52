/*
 * Builds the key arrays the fuzzer sorts, for each numeric key type and input shape. Generate_Keys
 * picks a recipe by shape. The plain random shapes come from Byte_Or_Support, which makes byte
 * keys locally and hands the wider types to the support numeric_keys generator with a seed drawn
 * from r. Ordered shapes sort such arrays with Key_Less, One_Bucket varies the low bits of one
 * base key through Near, and Specials mixes NaNs, denormals, zeros, infinities and edge values.
 * Every random choice is drawn from the caller's Random, and 16-byte Real10 slots may also get
 * random padding.
 */
#include "fuzz/numeric_keys_gen.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace fuzz {

namespace nk = support::numeric_keys;

namespace {

template <class Key>
nk::Shape Support_Shape(Shape shape) {
    // Only Random_Bits and Few_Distinct keep their meaning; every other shape, Uniform included,
    // maps to the support generator's Uniform.
    switch (shape) {
        case Shape::Random_Bits: return nk::Shape::Random_Bits;
        case Shape::Few_Distinct: return nk::Shape::Few_Distinct;
        default: return nk::Shape::Uniform;
    }
}

// Bit-level access to a key: integer and float keys as one word, Real10 by
// its fields.
template <class Key, class Bits>
Key From_Bits(Bits b) {
    Key k;
    // Copies sizeof(Key) bytes, so Bits must be at least that wide; the callers pair 4-byte keys
    // with uint32_t and 8-byte keys with uint64_t.
    std::memcpy(&k, &b, sizeof k);
    return k;
}
template <class Key, class Bits>
Bits To_Bits(const Key& k) {
    Bits b;
    std::memcpy(&b, &k, sizeof b);
    return b;
}

// A key close to base: the same high bits, so that the keys fall into one
// bucket of any map that looks at the leading bits of the order.
template <class Key>
Key Near(const Key& base, Random& r) {
    if constexpr (sizeof(Key) == 1) {
        // XOR with 0 to 3 changes only the two low bits: base 0x40 gives 0x40 to 0x43.
        return Key(base ^ (r.below(4)));
    } else if constexpr (sizeof(Key) == 4) {
        const uint32_t b = To_Bits<Key, uint32_t>(base);
        // Keeps all but the low 10 bits and replaces them with 0 to 1023.
        return From_Bits<Key>(uint32_t((b & ~0x3FFu) | r.below(0x400)));
    } else if constexpr (sizeof(Key) == 8) {
        const uint64_t b = To_Bits<Key, uint64_t>(base);
        // The low 40 bits become random and the upper 24 are kept.
        return From_Bits<Key>((b & ~0xFFFFFFFFFFull) | (r.next() & 0xFFFFFFFFFFull));
    } else {
        Real10_Slot s = base;
        // Only the low 50 significand bits change; sign, exponent and the high significand bits
        // stay as in base.
        s.significand = (s.significand & ~0x3FFFFFFFFFFFFull) | (r.next() & 0x3FFFFFFFFFFFFull);
        return s;
    }
}

// A NaN of either sign with a random payload (quiet or signalling).
template <class Key>
Key Random_Nan(Random& r) {
    const bool negative = r.chance(50);
    if constexpr (sizeof(Key) == 4) {
        uint32_t payload = uint32_t(r.next()) & 0x7FFFFF;
        // A zero payload under an all-ones exponent would be an infinity, so it is forced nonzero.
        if (payload == 0) payload = 1;
        return From_Bits<Key>(uint32_t(0x7F800000u | payload | (negative ? 0x80000000u : 0)));
    } else if constexpr (sizeof(Key) == 8) {
        uint64_t payload = r.next() & 0xFFFFFFFFFFFFFull;
        if (payload == 0) payload = 1;
        return From_Bits<Key>(0x7FF0000000000000ull | payload | (negative ? 0x8000000000000000ull : 0));
    } else {
        uint64_t payload = r.next() & 0x7FFFFFFFFFFFFFFFull;
        if (payload == 0) payload = 1;
        // Exponent 0x7FFF with the explicit integer bit set and a nonzero 63-bit payload.
        return Real10_Slot::Raw(uint16_t(0x7FFF | (negative ? 0x8000 : 0)), 0x8000000000000000ull | payload);
    }
}

// A denormal of either sign (Real10: also pseudo-denormals).
template <class Key>
Key Random_Denormal(Random& r) {
    const bool negative = r.chance(50);
    if constexpr (sizeof(Key) == 4) {
        // A shift of 9 to 31 leaves at most 23 significand bits, and "| 1" keeps the value
        // nonzero, so with a zero exponent it is always a denormal.
        const uint32_t m = (uint32_t(r.next()) >> (9 + r.below(23))) | 1;
        return From_Bits<Key>(uint32_t((m & 0x7FFFFF) | (negative ? 0x80000000u : 0)));
    } else if constexpr (sizeof(Key) == 8) {
        const uint64_t m = (r.next() >> (12 + r.below(52))) | 1;
        return From_Bits<Key>((m & 0xFFFFFFFFFFFFFull) | (negative ? 0x8000000000000000ull : 0));
    } else {
        // A shift of 0 to 63, then "| 1" keeps it nonzero under a zero exponent.
        uint64_t m = (r.next() >> r.below(64)) | 1;
        // Bit 63 can survive only when the shift was 0, so pseudo-denormals arise from that case
        // alone.
        if (r.chance(80)) m &= 0x7FFFFFFFFFFFFFFFull;  // else a pseudo-denormal
        return Real10_Slot::Raw(negative ? 0x8000 : 0, m);
    }
}

// NaNs, zeros of both signs, denormals, infinities and the edge values of
// the type, with some ordinary keys between them.
template <class Key>
Key Special(const std::vector<Key>& edges, const std::vector<Key>& uniform, Random& r) {
    // For float and Real10 keys, 20% are NaN, 15% denormal, 10% zero, 5% infinite, 35% edge values
    // and 15% uniform; integer keys get 85% edges and 15% uniform.
    const uint32_t pick = r.below(100);
    if constexpr (std::is_floating_point_v<Key> || sizeof(Key) == 16) {
        if (pick < 20) return Random_Nan<Key>(r);
        if (pick < 35) return Random_Denormal<Key>(r);
        if (pick < 45) {
            if constexpr (sizeof(Key) == 16) return Real10_Slot::Raw(r.chance(50) ? 0x8000 : 0, 0);
            else return r.chance(50) ? Key(0.0) : Key(-0.0);
        }
        if (pick < 50) {
            // Infinity is the top exponent with only the integer bit set; 0xFFFF carries the sign
            // bit.
            if constexpr (sizeof(Key) == 16)
                return Real10_Slot::Raw(r.chance(50) ? 0xFFFF : 0x7FFF, 0x8000000000000000ull);
            else return r.chance(50) ? Key(1.0) / Key(0.0) : Key(-1.0) / Key(0.0);
        }
    }
    if (pick < 85) return edges[r.below(uint32_t(edges.size()))];
    return uniform[r.below(uint32_t(uniform.size()))];
}

template <class Key>
std::vector<Key> Byte_Or_Support(Shape shape, uint32_t n, Random& r) {
    if constexpr (sizeof(Key) == 1) {
        std::vector<Key> v(n);
        // For bytes, Random_Bits and Uniform both give plain random bytes.
        for (auto& k : v) k = uint8_t(r.next());
        if (shape == Shape::Few_Distinct) {
            uint8_t pool[6];
            for (auto& p : pool) p = uint8_t(r.next());
            // Few_Distinct redraws every key from a pool of six bytes, which may repeat.
            for (auto& k : v) k = pool[r.below(6)];
        }
        return v;
    } else {
        return nk::Generate<Key>(Support_Shape<Key>(shape), n, uint32_t(r.next()));
    }
}

template <class Key>
std::vector<Key> Edges() {
    if constexpr (sizeof(Key) == 1) return {0, 1, 0x7F, 0x80, 0xFE, 0xFF};
    else return nk::Edge_Values<Key>();
}

}  // namespace

template <class Key>
std::vector<Key> Generate_Keys(Shape shape, uint32_t n, Random& r) {
    auto less = [](const Key& a, const Key& b) { return Key_Less(a, b); };
    std::vector<Key> v;
    // Returns before any draw, so r is left unadvanced.
    if (n == 0) return v;
    switch (shape) {
        case Shape::Uniform:
        case Shape::Random_Bits:
        case Shape::Few_Distinct:
            v = Byte_Or_Support<Key>(shape, n, r);
            break;
        case Shape::All_Equal:
        case Shape::Two_Values: {
            const std::vector<Key> pool = r.chance(50) ? Byte_Or_Support<Key>(Shape::Uniform, 2, r)
                                                       : Byte_Or_Support<Key>(Shape::Random_Bits, 2, r);
            v.resize(n);
            // All_Equal uses only pool[0]; Two_Values may still get one value if both pool draws
            // match.
            for (auto& k : v) k = shape == Shape::All_Equal ? pool[0] : pool[r.below(2)];
            break;
        }
        case Shape::Sorted:
        case Shape::Reversed:
        case Shape::Organ_Pipe:
        case Shape::Sawtooth: {
            // Ordered inputs, often with runs of equal keys.
            v = Byte_Or_Support<Key>(r.chance(30) ? Shape::Few_Distinct : Shape::Uniform, n, r);
            if (shape == Shape::Sorted) std::sort(v.begin(), v.end(), less);
            if (shape == Shape::Reversed) std::sort(v.rbegin(), v.rend(), less);
            if (shape == Shape::Organ_Pipe) {
                std::sort(v.begin(), v.end(), less);
                // The smaller half ends up ascending and the larger half descending: with n = 5,
                // v[0..1] ascend and v[2..4] descend.
                std::sort(v.begin() + n / 2, v.end(), [&](const Key& a, const Key& b) { return less(b, a); });
            }
            if (shape == Shape::Sawtooth) {
                // Teeth of 2 to 65 keys; std::min clips the last tooth at n.
                const uint32_t tooth = 2 + r.below(64);
                for (uint32_t i = 0; i < n; i += tooth) std::sort(v.begin() + i, v.begin() + std::min(n, i + tooth), less);
            }
            break;
        }
        case Shape::One_Bucket: {
            const Key base = Byte_Or_Support<Key>(r.chance(70) ? Shape::Uniform : Shape::Random_Bits, 1, r)[0];
            v.resize(n);
            // Every key differs from base only in its low bits, as Near defines them.
            for (auto& k : v) k = Near(base, r);
            break;
        }
        case Shape::Specials: {
            const std::vector<Key> edges = Edges<Key>();
            const std::vector<Key> uniform = Byte_Or_Support<Key>(Shape::Uniform, 16, r);
            v.resize(n);
            for (auto& k : v) k = Special(edges, uniform, r);
            break;
        }
    }
    // Garbage in the bytes of a Real10 slot that carry nothing.
    if constexpr (sizeof(Key) == 16) {
        // Half the time, so both clean and dirty padding reach the sorts.
        if (r.chance(50))
            for (auto& k : v)
                for (auto& p : k.padding) p = uint8_t(r.next());
    }
    return v;
}

// Printed as an unsigned number, not as a character.
std::string Describe_Key(uint8_t v) { return std::to_string(unsigned(v)); }

// Instantiates the generator for the seven key types the fuzz families use.
template std::vector<uint8_t> Generate_Keys<uint8_t>(Shape, uint32_t, Random&);
template std::vector<int32_t> Generate_Keys<int32_t>(Shape, uint32_t, Random&);
template std::vector<uint32_t> Generate_Keys<uint32_t>(Shape, uint32_t, Random&);
template std::vector<int64_t> Generate_Keys<int64_t>(Shape, uint32_t, Random&);
template std::vector<float> Generate_Keys<float>(Shape, uint32_t, Random&);
template std::vector<double> Generate_Keys<double>(Shape, uint32_t, Random&);
template std::vector<Real10_Slot> Generate_Keys<Real10_Slot>(Shape, uint32_t, Random&);

}  // namespace fuzz
