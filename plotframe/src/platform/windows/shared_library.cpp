// shared_library.cpp — loading a DLL at run time on Windows: LoadLibraryExW from the system's
// safe search path (the program's folder, then System32), GetProcAddress for its functions.
#include "platform/shared_library.hpp"

#include "platform/windows/win32.hpp"

SharedLibrary load_library(const char* file_name) {
    return LoadLibraryExW(wide_from_utf8(file_name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

SharedLibrary find_loaded_library(const char* file_name) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(0, wide_from_utf8(file_name).c_str(), &module)) return nullptr;  // a reference of its own
    return module;
}

void unload_library(SharedLibrary library) {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

void* library_symbol(SharedLibrary library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
