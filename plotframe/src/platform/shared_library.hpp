// shared_library.hpp — loading a shared library at run time rather than linking it, so that a
// run that never needs it never pays for loading it, and finding its functions.
//
// Usage:  SharedLibrary library = load_library("libSDL2-2.0.so.0");
//         decltype(&SDL_Init) init;  if (!library || !resolve(library, "SDL_Init", init)) ...;
//         if (!load_library_with("libSDL2-2.0.so.0", [](SharedLibrary l) { return resolve(l, "SDL_Init", sdl.Init); })) ...;
//         SharedLibrary client = find_loaded_library("libX11.so.6");  // only if already loaded
//         unload_library(library);
// A library is loaded with its symbols bound at once and kept to itself (not used to resolve
// other libraries' symbols). Each load or find is a reference that unload_library gives back.
// Errors: nullptr when the library cannot be loaded (or is not loaded, for find); resolve
// returns false, with the function pointer null, when the library lacks the name.
#pragma once

using SharedLibrary = void*;  // opaque; nullptr: none

SharedLibrary load_library(const char* file_name);
SharedLibrary find_loaded_library(const char* file_name);
void unload_library(SharedLibrary library);
void* library_symbol(SharedLibrary library, const char* name);  // nullptr when it lacks the name

template <typename Function>
bool resolve(SharedLibrary library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library_symbol(library, name));
    return function != nullptr;
}

// The library, kept where take_functions(library) finds in it all that the caller needs (true);
// else unloaded again, and nullptr.
template <typename TakeFunctions>
SharedLibrary load_library_with(const char* file_name, TakeFunctions take_functions) {
    SharedLibrary library = load_library(file_name);
    if (library != nullptr && !take_functions(library)) {
        unload_library(library);
        return nullptr;
    }
    return library;
}
