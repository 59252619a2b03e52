/* The two Windows calls the examples make to reach a library by name.
 *
 * The examples are Windows programs: on Windows they get LoadLibraryA and
 * GetProcAddress from <windows.h>.  In the Linux build the same programs run
 * against the shared objects of the same names: here the two calls are
 * written over dlopen and dlsym, "Name.dll" opening "Name.so" beside the
 * program (the build gives the examples the run path $ORIGIN). */
#ifndef EXAMPLES_LOAD_LIBRARY_H
#define EXAMPLES_LOAD_LIBRARY_H

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef void *HMODULE;

static HMODULE LoadLibraryA(const char *name) {
    char file[256];
    const size_t stem = strlen(name) - 4; /* without ".dll" */
    if (strlen(name) < 4 || stem + 4 > sizeof file) return NULL;
    snprintf(file, sizeof file, "%.*s.so", (int)stem, name);
    return dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

#define GetProcAddress(library, name) dlsym(library, name)
#endif

#endif
