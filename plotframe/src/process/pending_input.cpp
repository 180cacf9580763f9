/*
 * Holds input bytes that were given back, in one string whose front is read next.
 */
#include "process/pending_input.hpp"

#include <algorithm>
#include <cstring>

namespace {
std::string pending;  // standard input's next bytes, before those still in the descriptor
}

// With "cd" held, giving back "ab" leaves "abcd".
void give_back_input(std::string_view bytes) { pending.insert(0, bytes); }

std::string take_pending_input() {
    std::string taken;
    taken.swap(pending);
    return taken;
}

// Returns 0 when nothing is held; bytes beyond size stay for the next call.
std::size_t read_pending_input(char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, pending.size());
    std::memcpy(buffer, pending.data(), n);
    pending.erase(0, n);
    return n;
}

bool has_pending_input() { return !pending.empty(); }
