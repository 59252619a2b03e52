// Homesort of string pointers and of callback items: the whole array is one
// range of the kernel's three-way quicksort of 4-byte items, with a cut-off
// derived once per call from the count and the caller's factor.  Items with
// equal keys end up by ascending unsigned value in both directions.  Items
// already in order or in reverse order are found by one scan first.
#pragma once
#include <stdint.h>

#include "kernel/bucket_quicksort.hpp"
#include "kernel/callback_order.hpp"
#include "kernel/frame.hpp"
#include "kernel/ordered_items.hpp"
#include "kernel/run_cutoff.hpp"
#include "kernel/string_order.hpp"
#include "value_sorts/homesort.hpp"

namespace value_sorts {

using kernel::Direction;

// The in-place driver: checks after the control record (and the callback),
// the factor's cut-off, the sort.  Form gives the comparator set, a pass
// over the items after the checks, and the preparation of the unit with the
// cut-off.
template <class Form>
struct Homesort_Items {
    using Set = typename Form::Set;

    // String pointers and callback items pass the check list of any 4-byte
    // item with the same limit; then the form's own pass over the items.
    using Four_Byte_Items = Homesort<Uint4_Key, Form::Order>;

    // The checks after the control record and the callback, in order; 0 = all passed.
    static int32_t Checks(uint32_t factor, uint32_t shape, uint32_t data) {
        if (int32_t code = Four_Byte_Items::Checks(factor, shape, data)) return code;
        return Form::Check_Items(kernel::At<const uint32_t>(data), kernel::At<Array_Shape>(shape)->count);
    }

    // After the frame's entry.
    static int32_t Sort(uint32_t factor, uint32_t shape, uint32_t data) {
        using kernel::At;
        if (int32_t checks = Checks(factor, shape, data)) return kernel::Frame_After_Checks(checks);
        const uint32_t n = At<Array_Shape>(shape)->count;
        kernel::Save_Fp();
        const uint32_t t = Form::Prepare(n, factor);
        uint32_t* const first = At<uint32_t>(data);
        const auto item = [first](uint32_t i) { return first[i]; };
        if ((n - 1 > t || Form::Scan_Short_Arrays) &&
            kernel::Sort_If_Ordered(first, n, item, Form::Compare_Forward, kernel::Ties_By_Value))
            return kernel::Frame_Succeed();
        kernel::Bucket_Quicksort<Set>(first, first + (n - 1), t);  // Run_Table alone when short
        return kernel::Frame_Succeed();
    }
};

// Strings: whole strings from byte 0, the factor at most 2 and the cut-off
// within 63..1023 under the sorting control word.  A null string pointer
// fails with -1 before any item moves.
template <Direction D>
struct String_Form {
    static constexpr Direction Order = D;
    using Keys = kernel::String_Keys<kernel::String_From::Byte_0, kernel::String_Item::Pointer, D>;
    using Set = kernel::Address_Set<Keys>;
    // The ordered-input scan: on every count, the whole strings compared.
    static constexpr bool Scan_Short_Arrays = true;
    static int Compare_Forward(uint32_t s, uint32_t t) { return Keys::Compare_Keys(s, t); }
    static int32_t Check_Items(const uint32_t* strings, uint32_t n) {
        bool null = false;
        for (uint32_t i = 0; i < n; ++i) null |= strings[i] == 0;
        return null ? Status_Null_Pointer : Status_Ok;
    }
    static uint32_t Prepare(uint32_t n, uint32_t factor) {
        platform::Reset_Fpu(platform::Sorting_Word);
        return uint32_t(kernel::Run_Cutoff_Factor(n, kernel::Read_Factor(factor), 2.0, 1023, platform::Sorting_Word));
    }
};

// Callback items: the state and cut-off of the callback libraries.
template <Direction D>
struct Callback_Form {
    static constexpr Direction Order = D;
    using Keys = kernel::Callback_Keys<kernel::Callback_Item::Value, D>;
    using Set = kernel::Address_Set<Keys>;
    // The ordered-input scan only where the quicksort would run: shorter
    // arrays keep the call sequence of Run_Table alone.
    static constexpr bool Scan_Short_Arrays = false;
    static int Compare_Forward(uint32_t x, uint32_t y) { return Keys::Compare_Keys_Forward(x, y); }
    static int32_t Check_Items(const uint32_t*, uint32_t) { return Status_Ok; }
    static uint32_t Prepare(uint32_t n, uint32_t factor) { return kernel::Prepare_Callback_Sort(n, factor); }
};

template <Direction D>
struct Homesort_String {
    static int32_t Sort(uint32_t factor, uint32_t control, uint32_t shape, uint32_t data) {
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::After_Checks);
        return Homesort_Items<String_Form<D>>::Sort(factor, shape, data);
    }
};

template <Direction D>
struct Homesort_Call {
    static int32_t Sort(uint32_t factor, uint32_t callback, uint32_t control, uint32_t shape, uint32_t data) {
        if (control == 0) return Status_Null_Pointer;
        kernel::Frame_Enter(control, kernel::Fp_Save::After_Checks);
        if (callback == 0) return kernel::Frame_Fail(Status_Null_Pointer);
        kernel::callback_state.callback = callback;
        return Homesort_Items<Callback_Form<D>>::Sort(factor, shape, data);
    }
};

}  // namespace value_sorts
