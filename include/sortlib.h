/*
 * Public C interface of the sort libraries and the utility library.
 *
 * Every export is stdcall, takes 32-bit arguments only, returns a Status_Code
 * in eax and keeps every other general register.  Each library exports only
 * the entry points of its own name; the prototypes below cover all families.
 */
#ifndef SORTLIB_H
#define SORTLIB_H

#include <stdint.h>

#if defined(_WIN32)
#  define SORTLIB_CALL __stdcall
#else
#  define SORTLIB_CALL __attribute__((stdcall))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Control record of every sort entry point (28 bytes). */
typedef struct Sort_Control {
    uint32_t workspace;     /* +0x00 in: Workspace address (bucket-pass families) */
    uint32_t tick_flag;     /* +0x04 in: 0 = also measure clock ticks              */
    int32_t  status;        /* +0x08 out: Status_Code                              */
    uint32_t data_low_bits; /* +0x0C out: low 4 bits of the data pointer           */
    uint32_t cycles_low;    /* +0x10 out: elapsed time-stamp cycles, low half      */
    uint32_t cycles_high;   /* +0x14 out: elapsed time-stamp cycles, high half     */
    uint32_t ticks;         /* +0x18 out: elapsed clock ticks, or 0                */
} Sort_Control;

/* Descriptor of the value sorts and permutation builders. */
typedef struct Array_Shape {
    uint32_t count;
} Array_Shape;

/* Descriptor of the matrix row sorts. */
typedef struct Row_Shape {
    uint32_t rows;
    uint32_t columns;
} Row_Shape;

/* Descriptor of the two-block record sorts. */
typedef struct Record_Shape {
    uint32_t count;
    uint32_t first_fields;
    uint32_t second_fields;
} Record_Shape;

/* One table of the group entry points C_, B_ and S_ (44 bytes). */
typedef struct Table_Record {
    uint32_t data;            /* +0x00 */
    uint32_t index;           /* +0x04 */
    uint32_t result;          /* +0x08 */
    uint32_t groups;          /* +0x0C */
    uint32_t group_count;     /* +0x10 */
    uint32_t first_compared;  /* +0x14 */
    uint32_t second_compared; /* +0x18 */
    uint32_t item_count;      /* +0x1C */
    uint32_t first_fields;    /* +0x20 */
    uint32_t second_fields;   /* +0x24 */
    uint8_t  key_type;        /* +0x28 */
    uint8_t  second_key_type; /* +0x29 */
    uint8_t  direction;       /* +0x2A */
    int8_t   status;          /* +0x2B */
} Table_Record;

/* One run of equal keys along a sorted index (16 bytes). */
typedef struct Group_Entry {
    uint32_t count;
    uint32_t first_position;
    uint32_t first_item;
    uint32_t last_item;
} Group_Entry;

/* Control record of every utility export (48 bytes). */
typedef struct Utility_Control {
    uint32_t unused_0;         /* +0x00 */
    uint32_t unused_4;         /* +0x04 */
    int32_t  status;           /* +0x08 out */
    uint32_t nan_count;        /* +0x0C */
    uint32_t unnormal_count;   /* +0x10 */
    uint32_t plus_inf_count;   /* +0x14 */
    uint32_t minus_inf_count;  /* +0x18 */
    uint32_t denormal_count;   /* +0x1C */
    uint32_t pseudo_denormals_fixed; /* +0x20 */
    uint32_t plus_zero_count;  /* +0x24 */
    uint32_t minus_zero_count; /* +0x28 */
    uint32_t nan_index_list;   /* +0x2C in: address of a NaN_Index_List, 0 = census */
} Utility_Control;

enum Key_Type {
    Key_Byte = 0, Key_Int4 = 1, Key_Uint4 = 2, Key_Real4 = 3, Key_Real8 = 4,
    Key_Real10 = 5, Key_Int8 = 6, Key_Call = 7, Key_String = 8
};

enum Sort_Direction { Direction_Inc = 0, Direction_Dec = 1 };

/* Workspace of the bucket-pass families: 16-byte aligned, this many bytes. */
#define SORTLIB_WORKSPACE_BYTES 0x280000u

enum Status_Code {
    Status_Ok                      = 0,
    Status_Null_Pointer            = -1,
    Status_Zero_Count              = -2,
    Status_Empty_Group_Table       = -3,
    Status_Zero_Field_Count        = -4,
    Status_Data_Misaligned         = -5,
    Status_Output_Misaligned       = -6,
    Status_Groups_Misaligned       = -7,
    Status_Result_Misaligned       = -8,
    Status_Workspace_Misaligned    = -9,
    Status_Data_End                = -10,
    Status_Output_End              = -11,
    Status_Workspace_End           = -12,
    Status_Data_Output_Overlap     = -13,
    Status_Workspace_Data_Overlap  = -14,
    Status_Workspace_Output_Overlap= -15,
    Status_Group_Capacity          = -16,
    Status_Result_End              = -17,
    Status_Size_Overflow           = -18,
    Status_Count_Limit             = -19,
    Status_Width_Too_Large         = -20,
    Status_Width_Not_Multiple      = -21,
    Status_Field_Count_Too_Large   = -22,
    Status_Blocks_Incompatible     = -23,
    Status_Second_Type_Invalid     = -24,
    Status_Key_Type_Mismatch       = -25,
    Status_Second_Type_Mismatch    = -26,
    Status_First_Compared_Invalid  = -27,
    Status_Second_Compared_Invalid = -28,
    Status_Table_Shape_Invalid     = -29,
    Status_Direction_Mismatch      = -30,
    Status_Factor_Not_Finite       = -31,
    Status_NaN_Found               = -64
};

/* Caller comparison of the callback families: negative, zero or positive. */
typedef int32_t (SORTLIB_CALL *Compare_Callback)(uint32_t first, uint32_t second);

/* Permutation builders: Rankel_<T>_<Dir>(control, shape, keys, out). */
#define SORTLIB_RANKEL(T, D) \
    int32_t SORTLIB_CALL Rankel_##T##_##D(Sort_Control *control, const Array_Shape *shape, \
                                          const void *keys, uint32_t *out);
SORTLIB_RANKEL(Byte, Inc)  SORTLIB_RANKEL(Byte, Dec)
SORTLIB_RANKEL(Int4, Inc)  SORTLIB_RANKEL(Int4, Dec)
SORTLIB_RANKEL(Uint4, Inc) SORTLIB_RANKEL(Uint4, Dec)
SORTLIB_RANKEL(Int8, Inc)  SORTLIB_RANKEL(Int8, Dec)
SORTLIB_RANKEL(Real4, Inc) SORTLIB_RANKEL(Real4, Dec)
SORTLIB_RANKEL(Real8, Inc) SORTLIB_RANKEL(Real8, Dec)
SORTLIB_RANKEL(Real10, Inc) SORTLIB_RANKEL(Real10, Dec)
#undef SORTLIB_RANKEL

/* Group tables and lookups of the permutation, row and record libraries:
   C_<Library>(table) groups a sorted table (count mode with group_count 0,
   fill mode otherwise); B_<Library>(reference, query) finds the group of
   every query item; S_<Library>(reference, query) matches the groups of two
   grouped tables.  The status also goes into the table's (C_) or the
   query's (B_, S_) status byte.  The callback libraries take the
   Compare_Callback first. */
#define SORTLIB_GROUPS(L) \
    int32_t SORTLIB_CALL C_##L(Table_Record *table); \
    int32_t SORTLIB_CALL B_##L(const Table_Record *reference, Table_Record *query); \
    int32_t SORTLIB_CALL S_##L(const Table_Record *reference, Table_Record *query);
#define SORTLIB_CALLBACK_GROUPS(L) \
    int32_t SORTLIB_CALL C_##L(Compare_Callback compare, Table_Record *table); \
    int32_t SORTLIB_CALL B_##L(Compare_Callback compare, const Table_Record *reference, Table_Record *query); \
    int32_t SORTLIB_CALL S_##L(Compare_Callback compare, const Table_Record *reference, Table_Record *query);
SORTLIB_GROUPS(Rankel_Byte_Inc)   SORTLIB_GROUPS(Rankel_Byte_Dec)
SORTLIB_GROUPS(Rankel_Int4_Inc)   SORTLIB_GROUPS(Rankel_Int4_Dec)
SORTLIB_GROUPS(Rankel_Uint4_Inc)  SORTLIB_GROUPS(Rankel_Uint4_Dec)
SORTLIB_GROUPS(Rankel_Int8_Inc)   SORTLIB_GROUPS(Rankel_Int8_Dec)
SORTLIB_GROUPS(Rankel_Real4_Inc)  SORTLIB_GROUPS(Rankel_Real4_Dec)
SORTLIB_GROUPS(Rankel_Real8_Inc)  SORTLIB_GROUPS(Rankel_Real8_Dec)
SORTLIB_GROUPS(Rankel_Real10_Inc) SORTLIB_GROUPS(Rankel_Real10_Dec)
SORTLIB_GROUPS(Rankel_String_Inc) SORTLIB_GROUPS(Rankel_String_Dec)
SORTLIB_CALLBACK_GROUPS(Rankel_Call_Inc) SORTLIB_CALLBACK_GROUPS(Rankel_Call_Dec)
#undef SORTLIB_GROUPS
#undef SORTLIB_CALLBACK_GROUPS

/* Out-of-place value sorts: Plainsort_<T>_<Dir>(control, shape, source, destination). */
#define SORTLIB_PLAINSORT(T, D) \
    int32_t SORTLIB_CALL Plainsort_##T##_##D(Sort_Control *control, const Array_Shape *shape, \
                                             const void *source, void *destination);
/* In-place value sorts: Homesort_<T>_<Dir>(factor, control, shape, data). */
#define SORTLIB_HOMESORT(T, D) \
    int32_t SORTLIB_CALL Homesort_##T##_##D(const double *cutoff_factor, Sort_Control *control, \
                                            const Array_Shape *shape, void *data);
#define SORTLIB_VALUE_SORTS(T) SORTLIB_PLAINSORT(T, Inc) SORTLIB_PLAINSORT(T, Dec) \
                               SORTLIB_HOMESORT(T, Inc) SORTLIB_HOMESORT(T, Dec)
SORTLIB_VALUE_SORTS(Int4) SORTLIB_VALUE_SORTS(Uint4) SORTLIB_VALUE_SORTS(Int8)
SORTLIB_VALUE_SORTS(Real4) SORTLIB_VALUE_SORTS(Real8) SORTLIB_VALUE_SORTS(Real10)
#undef SORTLIB_VALUE_SORTS
#undef SORTLIB_PLAINSORT
#undef SORTLIB_HOMESORT

/* String permutation builders: keys are pointers to NUL-terminated strings. */
int32_t SORTLIB_CALL Rankel_String_Inc(Sort_Control *control, const Array_Shape *shape,
                                       const char *const *keys, uint32_t *out);
int32_t SORTLIB_CALL Rankel_String_Dec(Sort_Control *control, const Array_Shape *shape,
                                       const char *const *keys, uint32_t *out);
/* Callback permutation builders: keys are 4-byte items handed to compare. */
int32_t SORTLIB_CALL Rankel_Call_Inc(const double *cutoff_factor, Compare_Callback compare, Sort_Control *control,
                                     const Array_Shape *shape, const uint32_t *keys, uint32_t *out);
int32_t SORTLIB_CALL Rankel_Call_Dec(const double *cutoff_factor, Compare_Callback compare, Sort_Control *control,
                                     const Array_Shape *shape, const uint32_t *keys, uint32_t *out);
/* String sorts: the pointers are sorted, the strings never moved. */
int32_t SORTLIB_CALL Plainsort_String_Inc(Sort_Control *control, const Array_Shape *shape,
                                          const char *const *source, const char **destination);
int32_t SORTLIB_CALL Plainsort_String_Dec(Sort_Control *control, const Array_Shape *shape,
                                          const char *const *source, const char **destination);
int32_t SORTLIB_CALL Homesort_String_Inc(const double *cutoff_factor, Sort_Control *control,
                                         const Array_Shape *shape, const char **data);
int32_t SORTLIB_CALL Homesort_String_Dec(const double *cutoff_factor, Sort_Control *control,
                                         const Array_Shape *shape, const char **data);
/* In-place callback sorts of 4-byte items. */
int32_t SORTLIB_CALL Homesort_Call_Inc(const double *cutoff_factor, Compare_Callback compare, Sort_Control *control,
                                       const Array_Shape *shape, uint32_t *data);
int32_t SORTLIB_CALL Homesort_Call_Dec(const double *cutoff_factor, Compare_Callback compare, Sort_Control *control,
                                       const Array_Shape *shape, uint32_t *data);

/* Two-block record sorts: Duokey_<T1>_<T2>_<Dir>(control, shape, data, index):
   records of shape->first_fields fields of T1 followed by shape->second_fields of T2. */
#define SORTLIB_DUOKEY(T1, T2) \
    int32_t SORTLIB_CALL Duokey_##T1##_##T2##_Inc(Sort_Control *control, const Record_Shape *shape, \
                                                  const void *data, uint32_t *index); \
    int32_t SORTLIB_CALL Duokey_##T1##_##T2##_Dec(Sort_Control *control, const Record_Shape *shape, \
                                                  const void *data, uint32_t *index);
SORTLIB_DUOKEY(Int8, Real4)  SORTLIB_DUOKEY(Int8, Real8)  SORTLIB_DUOKEY(Int8, Uint4)
SORTLIB_DUOKEY(Int8, Int4)   SORTLIB_DUOKEY(Int8, Real10) SORTLIB_DUOKEY(Int8, Byte)
SORTLIB_DUOKEY(Int4, Real10) SORTLIB_DUOKEY(Int4, Int8)   SORTLIB_DUOKEY(Int4, Real8)
SORTLIB_DUOKEY(Int4, Real4)
SORTLIB_DUOKEY(Uint4, Real8) SORTLIB_DUOKEY(Uint4, Real10) SORTLIB_DUOKEY(Uint4, Byte)
SORTLIB_DUOKEY(Uint4, Int8)  SORTLIB_DUOKEY(Uint4, Real4)  SORTLIB_DUOKEY(Uint4, Int4)
SORTLIB_DUOKEY(Byte, Int4)   SORTLIB_DUOKEY(Byte, Int8)    SORTLIB_DUOKEY(Byte, Real10)
SORTLIB_DUOKEY(Byte, Real4)  SORTLIB_DUOKEY(Byte, Real8)   SORTLIB_DUOKEY(Byte, Uint4)
SORTLIB_DUOKEY(Real4, Real8) SORTLIB_DUOKEY(Real8, Real10)
#undef SORTLIB_DUOKEY

/* Matrix row sorts: Lattix_<T>_<Dir>(control, shape, data, out): the rows of a
   row-major matrix of shape->rows x shape->columns elements of T. */
#define SORTLIB_LATTIX(T) \
    int32_t SORTLIB_CALL Lattix_##T##_Inc(Sort_Control *control, const Row_Shape *shape, const void *data, \
                                          uint32_t *out); \
    int32_t SORTLIB_CALL Lattix_##T##_Dec(Sort_Control *control, const Row_Shape *shape, const void *data, \
                                          uint32_t *out);
SORTLIB_LATTIX(Byte) SORTLIB_LATTIX(Int4) SORTLIB_LATTIX(Uint4) SORTLIB_LATTIX(Int8)
SORTLIB_LATTIX(Real4) SORTLIB_LATTIX(Real8) SORTLIB_LATTIX(Real10)
#undef SORTLIB_LATTIX

/* Utility library Quillon_Utilities: every export takes the Utility_Control
   first and returns (and stores at +0x08) a Status_Code. */

/* NaN_Index_List: 4-byte aligned array of element numbers, sized from the
   census of the same data (NaN count, plus the unnormal count for Real10). */
typedef uint32_t NaN_Index_List;

/* destination[i] = source[index[i]], elements of esize bytes. */
int32_t SORTLIB_CALL Reorder_Array(Utility_Control *control, const void *source, void *destination,
                                   const uint32_t *index, uint32_t n, uint32_t esize);
/* out[index[j]] = number of the group that index position j belongs to. */
int32_t SORTLIB_CALL Link_Array(Utility_Control *control, uint32_t n, uint32_t ngroups,
                                const uint32_t *index, const Group_Entry *groups, uint32_t *out);
/* destination (cols x rows) = transpose of source (rows x cols). */
#define SORTLIB_TRANSPOSE(X) \
    int32_t SORTLIB_CALL X##_Transpose(Utility_Control *control, const void *source, void *destination, \
                                       uint32_t rows, uint32_t cols);
SORTLIB_TRANSPOSE(Byte) SORTLIB_TRANSPOSE(Dword) SORTLIB_TRANSPOSE(Qword) SORTLIB_TRANSPOSE(DQword)
#undef SORTLIB_TRANSPOSE
/* LexiFloat: 12 bytes per value, unsigned byte order = numeric order. */
#define SORTLIB_LEXIFLOAT(T) \
    int32_t SORTLIB_CALL T##_to_LexiFloat(Utility_Control *control, void *source, void *destination, uint32_t n); \
    int32_t SORTLIB_CALL LexiFloat_to_##T(Utility_Control *control, const void *source, void *destination, \
                                          uint32_t n);
/* Census (+0x2C = 0) or NaN list; the NaN scans of arrays and of record key blocks
   (key_count > 0: the first key_count elements of each record, < 0: the last). */
#define SORTLIB_FLOAT_CHECKS(T) \
    int32_t SORTLIB_CALL CleanFloat_##T(Utility_Control *control, void *data, uint32_t n); \
    int32_t SORTLIB_CALL ScanFloat_Vector_##T(Utility_Control *control, void *data, uint32_t n); \
    int32_t SORTLIB_CALL ScanFloat_Composite_##T(Utility_Control *control, void *data, uint32_t records, \
                                                 uint32_t record_size, int32_t key_count);
SORTLIB_LEXIFLOAT(Real4) SORTLIB_LEXIFLOAT(Real8) SORTLIB_LEXIFLOAT(Real10)
SORTLIB_FLOAT_CHECKS(Real4) SORTLIB_FLOAT_CHECKS(Real8) SORTLIB_FLOAT_CHECKS(Real10)
#undef SORTLIB_LEXIFLOAT
#undef SORTLIB_FLOAT_CHECKS

#ifdef __cplusplus
}
#endif

/* The layout of every boundary record is part of the binary interface. */
#ifdef __cplusplus
#  define SORTLIB_ASSERT(c, m) static_assert(c, m)
#else
#  define SORTLIB_ASSERT(c, m) _Static_assert(c, m)
#endif
#include <stddef.h>
SORTLIB_ASSERT(sizeof(Sort_Control) == 28, "Sort_Control is 28 bytes");
SORTLIB_ASSERT(offsetof(Sort_Control, tick_flag) == 0x04, "tick flag at +4");
SORTLIB_ASSERT(offsetof(Sort_Control, status) == 0x08, "status at +8");
SORTLIB_ASSERT(offsetof(Sort_Control, data_low_bits) == 0x0C, "data bits at +0xC");
SORTLIB_ASSERT(offsetof(Sort_Control, cycles_low) == 0x10, "cycles at +0x10");
SORTLIB_ASSERT(offsetof(Sort_Control, ticks) == 0x18, "ticks at +0x18");
SORTLIB_ASSERT(sizeof(Array_Shape) == 4, "Array_Shape is one dword");
SORTLIB_ASSERT(sizeof(Row_Shape) == 8, "Row_Shape is two dwords");
SORTLIB_ASSERT(sizeof(Record_Shape) == 12, "Record_Shape is three dwords");
SORTLIB_ASSERT(sizeof(Table_Record) == 44, "Table_Record is 44 bytes");
SORTLIB_ASSERT(offsetof(Table_Record, group_count) == 0x10, "group_count at +0x10");
SORTLIB_ASSERT(offsetof(Table_Record, item_count) == 0x1C, "item_count at +0x1C");
SORTLIB_ASSERT(offsetof(Table_Record, second_fields) == 0x24, "second_fields at +0x24");
SORTLIB_ASSERT(offsetof(Table_Record, key_type) == 0x28, "key_type at +0x28");
SORTLIB_ASSERT(offsetof(Table_Record, direction) == 0x2A, "direction at +0x2A");
SORTLIB_ASSERT(offsetof(Table_Record, status) == 0x2B, "status at +0x2B");
SORTLIB_ASSERT(sizeof(Group_Entry) == 16, "Group_Entry is 16 bytes");
SORTLIB_ASSERT(sizeof(Utility_Control) == 48, "Utility_Control is 48 bytes");
SORTLIB_ASSERT(offsetof(Utility_Control, status) == 0x08, "status at +8");
SORTLIB_ASSERT(offsetof(Utility_Control, nan_count) == 0x0C, "NaN count at +0xC");
SORTLIB_ASSERT(offsetof(Utility_Control, pseudo_denormals_fixed) == 0x20, "fixed count at +0x20");
SORTLIB_ASSERT(offsetof(Utility_Control, minus_zero_count) == 0x28, "-0 count at +0x28");
SORTLIB_ASSERT(offsetof(Utility_Control, nan_index_list) == 0x2C, "list at +0x2C");
#undef SORTLIB_ASSERT

#endif /* SORTLIB_H */
