// Opens a deliverable by name and finds its exports by name, as a caller
// does: LoadLibraryA/GetProcAddress on Windows, dlopen/dlsym on Linux.
#pragma once
#include <stdint.h>

#include <string>

namespace support {

// The library file is <name>.dll or <name>.so beside the test executable.
// Libraries stay loaded for the whole run; a missing one fails the test.
void* Load_Library(const std::string& name);
void* Find_Export(const std::string& library, const std::string& export_name);

// Every export name of a loaded library is checked elsewhere; this is the
// plain lookup, null when absent.
void* Try_Find_Export(const std::string& library, const std::string& export_name);

}  // namespace support
