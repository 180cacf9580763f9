// shortest_number.cpp — the shortest round-trip text of a double: the C++ library's own.
#include "graphics/shortest_number.hpp"

#include <charconv>

char* write_shortest(char* first, double value) { return std::to_chars(first, first + shortest_number_size, value).ptr; }
