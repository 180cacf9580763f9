// loaded_library.hpp — the functions of a library the drivers load with dlopen rather than
// link, so that a headless run never pays for loading it.
//
// Usage:  decltype(&SDL_Init) init;  if (!resolve(library, "SDL_Init", init)) ...;
// Errors: false, with the function pointer null, when the library lacks the name.
#pragma once

#include <dlfcn.h>

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}
