// shared_library.cpp — shared libraries on POSIX systems: dlopen and dlsym.
#include "platform/shared_library.hpp"

#include <dlfcn.h>

SharedLibrary load_library(const char* file_name) { return ::dlopen(file_name, RTLD_NOW | RTLD_LOCAL); }

// RTLD_NOLOAD makes dlopen return a handle only if the library is already in the process, yet
// success still adds a reference that unload_library must drop.
SharedLibrary find_loaded_library(const char* file_name) {
    return ::dlopen(file_name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
}

void unload_library(SharedLibrary library) { ::dlclose(library); }

void* library_symbol(SharedLibrary library, const char* name) { return ::dlsym(library, name); }
