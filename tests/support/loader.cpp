/*
 * Opens test libraries that sit beside the running executable and looks up their exports by name.
 * Each handle is kept in a process-wide map keyed by library name, so every later lookup reuses
 * the first load and libraries stay open for the whole run. A load failure or a missing export is
 * reported as a non-fatal gtest failure, while Try_Find_Export returns null without reporting
 * anything.
 */
#include "support/loader.hpp"

#include <gtest/gtest.h>

#include <map>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace support {

namespace {
std::map<std::string, void*>& Opened() {
    static std::map<std::string, void*> opened;
    return opened;
}

#if !defined(_WIN32)
std::string Executable_Directory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // When readlink fails the current directory is used, so the library path becomes relative to
    // it.
    if (n <= 0) return ".";
    path[n] = 0;
    std::string p(path);
    return p.substr(0, p.rfind('/'));
}
#endif
}  // namespace

void* Load_Library(const std::string& name) {
    auto& opened = Opened();
    auto it = opened.find(name);
    if (it != opened.end()) return it->second;
#if defined(_WIN32)
    void* handle = reinterpret_cast<void*>(LoadLibraryA((name + ".dll").c_str()));
#else
    void* handle = dlopen((Executable_Directory() + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (handle == nullptr) ADD_FAILURE() << "cannot load library " << name;
    // A failed load is stored as null too, so later calls for that name return null at once,
    // without a second failure.
    opened[name] = handle;
    return handle;
}

void* Try_Find_Export(const std::string& library, const std::string& export_name) {
    void* handle = Load_Library(library);
    if (handle == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), export_name.c_str()));
#else
    return dlsym(handle, export_name.c_str());
#endif
}

void* Find_Export(const std::string& library, const std::string& export_name) {
    void* fn = Try_Find_Export(library, export_name);
    if (fn == nullptr) ADD_FAILURE() << library << " does not export " << export_name;
    return fn;
}

}  // namespace support
