// shared_memory.cpp — shared memory on Linux: an anonymous memory file, sealed against
// shrinking, mapped shared.
#include "platform/shared_memory.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// Makes memory that another process can map through its descriptor, and maps such memory read-only
// when a descriptor is received. Mapping and descriptor stay together in one SharedMemory until
// release_shared_memory gives both back.
SharedMemory make_shared_memory(std::size_t size) {
    SharedMemory memory;
    const int file = ::memfd_create("plotframe-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) return memory;
    void* address = MAP_FAILED;
    // The size comes first, since F_SEAL_SEAL bars any later seal; a size of 0 passes both calls
    // but mmap refuses it.
    if (::ftruncate(file, off_t(size)) == 0 && ::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) == 0)
        address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (address == MAP_FAILED) {
        ::close(file);
        return memory;
    }
    memory = {address, size, file};
    return memory;
}

void release_shared_memory(SharedMemory& memory) {
    if (memory.address != nullptr) ::munmap(memory.address, memory.size);
    if (memory.handle >= 0) ::close(memory.handle);
    memory = {};
}

// Takes over the handle: it is closed here when mapping fails or size is 0, otherwise kept in the
// result.
SharedMemory map_received_shared_memory(int handle, std::size_t size) {
    SharedMemory memory;
    if (handle < 0) return memory;
    void* address = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, 0) : MAP_FAILED;
    if (address == MAP_FAILED) {
        ::close(handle);
        return memory;
    }
    memory = {address, size, handle};
    return memory;
}

void release_received_shared_memory(int handle) {
    if (handle >= 0) ::close(handle);
}
