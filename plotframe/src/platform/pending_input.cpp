#include "platform/pending_input.hpp"

#include <algorithm>
#include <deque>

namespace {
// Standard input's next bytes, before those still in the descriptor. Bytes are given back at the
// front and read from the front: a deque makes both cost what they move, however much is held.
std::deque<char> pending;
LateAnswerFilter late_answer_filter = nullptr;
}  // namespace

void give_back_input(std::string_view bytes) {
    pending.insert(pending.begin(), bytes.begin(), bytes.end());
    if (pending.size() > pending_input_limit) pending.erase(pending.begin() + std::ptrdiff_t(pending_input_limit), pending.end());
}

std::string take_pending_input() {
    std::string taken(pending.begin(), pending.end());
    pending.clear();
    return taken;
}

std::size_t read_pending_input(char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, pending.size());
    std::copy_n(pending.begin(), n, buffer);
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(n));
    return n;
}

bool has_pending_input() { return !pending.empty(); }

void set_late_answer_filter(LateAnswerFilter filter) { late_answer_filter = filter; }

bool late_answers_awaited() { return late_answer_filter != nullptr; }

std::string without_late_answers(std::string_view bytes) {
    return late_answer_filter ? late_answer_filter(bytes) : std::string(bytes);
}
