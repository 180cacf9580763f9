// shared_memory.hpp — memory that another process can map as well: a window's picture that a
// display server (a Wayland compositor) reads where the program draws it.
//
// Usage:  SharedMemory memory = make_shared_memory(width * height * 4);
//         if (memory.address == nullptr) ...;            // none could be made
//         send(memory.handle);                           // to the library that passes it on
//         release_shared_memory(memory);                 // the other side keeps its own mapping
// The memory is zero-filled, readable and writable, and cannot be shrunk (a reader never finds
// it cut short). The handle is what the platform's display libraries take (a file descriptor,
// closed on exec, on POSIX systems).
// Errors: address nullptr when the memory cannot be made (out of memory, or no such facility).
#pragma once

#include <cstddef>

struct SharedMemory {
    void* address = nullptr;
    std::size_t size = 0;
    int handle = -1;
};

SharedMemory make_shared_memory(std::size_t size);
void release_shared_memory(SharedMemory& memory);  // unmapped and closed; an empty one is left
// Memory that another process shared with us (a Wayland keymap), mapped to be read: size bytes
// of it, copy-on-write so that the sender's later writes cannot change what was read. The
// handle is the memory's from then on (release_shared_memory closes it); address nullptr,
// the handle closed, where it cannot be mapped.
SharedMemory map_received_shared_memory(int handle, std::size_t size);
// A handle to memory that another process shared with us and we do not map.
void release_received_shared_memory(int handle);
