#include "platform/pending_input.hpp"

#include <algorithm>
#include <cstring>

namespace {
std::string pending;  // standard input's next bytes, before those still in the descriptor
LateAnswerFilter late_answer_filter = nullptr;
}

void give_back_input(std::string_view bytes) { pending.insert(0, bytes); }

std::string take_pending_input() {
    std::string taken;
    taken.swap(pending);
    return taken;
}

std::size_t read_pending_input(char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, pending.size());
    std::memcpy(buffer, pending.data(), n);
    pending.erase(0, n);
    return n;
}

bool has_pending_input() { return !pending.empty(); }

void set_late_answer_filter(LateAnswerFilter filter) { late_answer_filter = filter; }

bool late_answers_awaited() { return late_answer_filter != nullptr; }

std::string without_late_answers(std::string_view bytes) {
    return late_answer_filter ? late_answer_filter(bytes) : std::string(bytes);
}
