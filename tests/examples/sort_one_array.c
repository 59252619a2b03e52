/* Sorting one array: a program loads the library Rankel_Int4_Inc by name,
 * fills the control record, the shape and the workspace, builds the stable
 * sort permutation of eight Int4 keys and checks the status and the result.
 * Prints one line; exits non-zero on any mismatch. */
#include <stdint.h>
#include <stdio.h>

#include "load_library.h"
#include "sortlib.h"

/* Rankel_<T>_<Dir> of sortlib.h as a pointer type. */
typedef int32_t(SORTLIB_CALL *Rankel_Sort)(Sort_Control *control, const Array_Shape *shape, const void *keys,
                                           uint32_t *out);

/* The workspace of the bucket-pass libraries: 16-byte aligned, reused by every call. */
static _Alignas(16) uint8_t workspace[SORTLIB_WORKSPACE_BYTES];

int main(void) {
    HMODULE library = LoadLibraryA("Rankel_Int4_Inc.dll");
    if (library == NULL) {
        printf("sort_one_array: cannot load Rankel_Int4_Inc\n");
        return 1;
    }
    Rankel_Sort sort = (Rankel_Sort)GetProcAddress(library, "Rankel_Int4_Inc");
    if (sort == NULL) {
        printf("sort_one_array: no export Rankel_Int4_Inc\n");
        return 1;
    }

    const int32_t keys[8] = {30, -5, 12, -5, 7, 2147483647, -2147483647 - 1, 0};
    uint32_t out[8];
    Sort_Control control = {0};
    control.workspace = (uint32_t)(uintptr_t)workspace;
    control.tick_flag = 1; /* cycles only, no clock ticks */
    Array_Shape shape = {8};

    const int32_t status = sort(&control, &shape, keys, out);
    if (status != Status_Ok || control.status != Status_Ok) {
        printf("sort_one_array: status %d\n", (int)status);
        return 1;
    }
    /* out[i]: the element number of the i-th smallest key; the two -5 keep their order. */
    const uint32_t expected[8] = {6, 1, 3, 7, 4, 2, 0, 5};
    for (int i = 0; i < 8; ++i) {
        if (out[i] != expected[i]) {
            printf("sort_one_array: out[%d] = %u, expected %u\n", i, (unsigned)out[i], (unsigned)expected[i]);
            return 1;
        }
    }
    printf("sort_one_array: ok, %u cycles\n", (unsigned)control.cycles_low);
    return 0;
}
