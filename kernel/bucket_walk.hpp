// Bucket_Walk: visits the buckets a scatter left behind, in counter order,
// and hands every bucket that needs sorting to the family.
//
// After the scatter each counter holds the byte address one past the end of
// its bucket; the buckets are contiguous and the first begins at the output
// start.  A counter equal to the position is an empty bucket; a bucket of one
// item needs nothing; the walk is over as soon as the position reaches the
// output end.
//
// Forms, by where the family's Exact_Range (counters holding one key value
// each, already in order after the scatter) lies:
//   Plain       no exact range: every counter is read.
//   Skip        the exact range is jumped over: the position moves to the end
//               held by its last counter and reading goes on after it.
//   Edge_Start  the exact range is at the start of the counters: the walk
//               begins at the end held by its last counter.
//   Edge_End    the exact range is at the end: reaching its first counter ends
//               the walk.
//   Raise       the exact range is walked like the rest, but its buckets compare
//               from the second field on: raise() is called before its first
//               counter and lower() after its last (or when the walk ends inside it).
#pragma once
#include <stdint.h>

namespace kernel {

enum class Walk_Form { Plain, Skip, Edge_Start, Edge_End, Raise };

namespace walk_detail {

// Walks the counters [counter, stop); true when the position reached the end.
template <class Sort_Bucket>
inline bool Walk_Counters(const uint32_t* counter, const uint32_t* stop, uint32_t& position, uint32_t end,
                          unsigned item_shift, Sort_Bucket& sort_bucket) {
    if (position == end) return true;
    for (; counter != stop; ++counter) {
        const uint32_t bucket_end = *counter;
        if (bucket_end == position) continue;
        const uint32_t first = position;
        const uint32_t count = (bucket_end - first) >> item_shift;
        position = bucket_end;
        if (count >= 2) sort_bucket(first, count);
        if (position == end) return true;
    }
    return false;
}

struct Nothing {
    void operator()() const {}
};

}  // namespace walk_detail

// The walk with the Raise form's callbacks.  item_size is 4, 8 or 16;
// exact_first and exact_last are counter numbers (ignored by the plain form).
template <class Sort_Bucket, class Raise, class Lower>
void Bucket_Walk(const uint32_t* counters, uint32_t counter_count, uint32_t position, uint32_t end,
                 uint32_t item_size, Walk_Form form, uint32_t exact_first, uint32_t exact_last,
                 Sort_Bucket&& sort_bucket, Raise&& raise, Lower&& lower) {
    using walk_detail::Walk_Counters;
    const unsigned shift = unsigned(__builtin_ctz(item_size));
    const uint32_t* const all_end = counters + counter_count;
    switch (form) {
        case Walk_Form::Plain:
            Walk_Counters(counters, all_end, position, end, shift, sort_bucket);
            return;
        case Walk_Form::Skip:
        case Walk_Form::Edge_Start:
            // With the range at the start, the walk before it is empty.
            if (Walk_Counters(counters, counters + exact_first, position, end, shift, sort_bucket)) return;
            position = counters[exact_last];
            Walk_Counters(counters + exact_last + 1, all_end, position, end, shift, sort_bucket);
            return;
        case Walk_Form::Edge_End:
            Walk_Counters(counters, counters + exact_first, position, end, shift, sort_bucket);
            return;
        case Walk_Form::Raise: {
            if (Walk_Counters(counters, counters + exact_first, position, end, shift, sort_bucket)) return;
            raise();
            const bool over = Walk_Counters(counters + exact_first, counters + exact_last + 1, position, end,
                                            shift, sort_bucket);
            lower();
            if (over) return;
            Walk_Counters(counters + exact_last + 1, all_end, position, end, shift, sort_bucket);
            return;
        }
    }
}

// The walk of the families without a field offset (the Raise form then walks
// its exact range like any other counters).
template <class Sort_Bucket>
void Bucket_Walk(const uint32_t* counters, uint32_t counter_count, uint32_t position, uint32_t end,
                 uint32_t item_size, Walk_Form form, uint32_t exact_first, uint32_t exact_last,
                 Sort_Bucket&& sort_bucket) {
    Bucket_Walk(counters, counter_count, position, end, item_size, form, exact_first, exact_last, sort_bucket,
                walk_detail::Nothing{}, walk_detail::Nothing{});
}

}  // namespace kernel
