/* The public header is usable from C: this file only has to compile. */
#include "include/sortlib.h"

int sortlib_header_compiles_as_c(void) { return (int)sizeof(Sort_Control); }
