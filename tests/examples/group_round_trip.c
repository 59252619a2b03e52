/* A group round trip: a program sorts eight Real8 keys with Rankel_Real8_Inc,
 * counts their groups with C_ (count mode), writes them with C_ (fill mode)
 * and looks five query keys up with B_.  -0 and +0 are one group; a key of
 * no group gets -1.  Prints one line; exits non-zero on any mismatch. */
#include <stdint.h>
#include <stdio.h>

#include "load_library.h"
#include "sortlib.h"

/* The entry points of sortlib.h as pointer types. */
typedef int32_t(SORTLIB_CALL *Rankel_Sort)(Sort_Control *control, const Array_Shape *shape, const void *keys,
                                           uint32_t *out);
typedef int32_t(SORTLIB_CALL *Group_Table)(Table_Record *table);
typedef int32_t(SORTLIB_CALL *Lookup)(const Table_Record *reference, Table_Record *query);

static _Alignas(16) uint8_t workspace[SORTLIB_WORKSPACE_BYTES];

static int Fail(const char *what, long got, long expected) {
    printf("group_round_trip: %s = %ld, expected %ld\n", what, got, expected);
    return 1;
}

int main(void) {
    HMODULE library = LoadLibraryA("Rankel_Real8_Inc.dll");
    if (library == NULL) {
        printf("group_round_trip: cannot load Rankel_Real8_Inc\n");
        return 1;
    }
    Rankel_Sort sort = (Rankel_Sort)GetProcAddress(library, "Rankel_Real8_Inc");
    Group_Table group_table = (Group_Table)GetProcAddress(library, "C_Rankel_Real8_Inc");
    Lookup bisect = (Lookup)GetProcAddress(library, "B_Rankel_Real8_Inc");
    if (sort == NULL || group_table == NULL || bisect == NULL) {
        printf("group_round_trip: an export of Rankel_Real8_Inc is missing\n");
        return 1;
    }

    /* The reference table: keys, and the index its sort writes. */
    const double keys[8] = {2.5, -0.0, 1.0, 2.5, 0.0, -3.0, 1.0, 2.5};
    uint32_t index[8];
    Sort_Control control = {0};
    control.workspace = (uint32_t)(uintptr_t)workspace;
    control.tick_flag = 1;
    Array_Shape shape = {8};
    int32_t status = sort(&control, &shape, keys, index);
    if (status != Status_Ok) return Fail("sort status", status, Status_Ok);

    Table_Record table = {0};
    table.data = (uint32_t)(uintptr_t)keys;
    table.index = (uint32_t)(uintptr_t)index;
    table.item_count = 8; /* read by C_, and by B_ and S_ in the reference table */
    table.key_type = Key_Real8;
    table.direction = Direction_Inc;

    /* Count mode: group_count 0; C_ writes the number of groups there. */
    table.group_count = 0;
    status = group_table(&table);
    if (status != Status_Ok) return Fail("C_ count status", status, Status_Ok);
    if (table.group_count != 4) return Fail("group count", (long)table.group_count, 4);

    /* Fill mode: room for that many entries. */
    Group_Entry groups[4];
    table.groups = (uint32_t)(uintptr_t)groups;
    status = group_table(&table);
    if (status != Status_Ok || table.status != Status_Ok) return Fail("C_ fill status", status, Status_Ok);
    /* count, first position in the index, first and last element number */
    const Group_Entry expected_groups[4] = {{1, 0, 5, 5}, {2, 1, 1, 4}, {2, 3, 2, 6}, {3, 5, 0, 7}};
    for (int g = 0; g < 4; ++g) {
        if (groups[g].count != expected_groups[g].count || groups[g].first_position != expected_groups[g].first_position ||
            groups[g].first_item != expected_groups[g].first_item || groups[g].last_item != expected_groups[g].last_item) {
            printf("group_round_trip: group %d is {%u, %u, %u, %u}\n", g, (unsigned)groups[g].count,
                   (unsigned)groups[g].first_position, (unsigned)groups[g].first_item, (unsigned)groups[g].last_item);
            return 1;
        }
    }

    /* B_: the group of every query key, -1 for a key of no group. */
    const double queries[5] = {1.0, 7.0, 0.0, 2.5, -3.0};
    uint32_t result[5];
    Table_Record query = {0};
    query.data = (uint32_t)(uintptr_t)queries;
    query.result = (uint32_t)(uintptr_t)result;
    query.item_count = 5;
    query.key_type = Key_Real8;
    query.direction = Direction_Inc;
    status = bisect(&table, &query);
    if (status != Status_Ok || query.status != Status_Ok) return Fail("B_ status", status, Status_Ok);
    const int32_t expected_result[5] = {2, -1, 1, 3, 0};
    for (int i = 0; i < 5; ++i)
        if ((int32_t)result[i] != expected_result[i]) return Fail("result", (int32_t)result[i], expected_result[i]);

    printf("group_round_trip: ok, 4 groups, 5 lookups\n");
    return 0;
}
