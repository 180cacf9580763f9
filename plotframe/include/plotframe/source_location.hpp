// source_location.hpp — std::source_location, also with a C++ library that lacks it.
//
// Usage:  #include "plotframe/source_location.hpp"   // in place of <source_location>
//         void f(std::source_location where = std::source_location::current());
// The browser build's C++ library (emscripten's libc++ 13) has no <source_location>. There the
// class is defined here on the compiler's __builtin_FILE, __builtin_LINE and __builtin_FUNCTION,
// which, standing in a default argument as current()'s do, name the place of the outermost call,
// the same place the standard class names. File names follow -fmacro-prefix-map as __FILE__.
// Limits: the stand-in's column() is 0.
#pragma once

#if __has_include(<source_location>)
#include <source_location>
#else
#include <cstdint>

namespace std {
struct source_location {
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION(),
                                             std::uint_least32_t line = __builtin_LINE()) noexcept {
        source_location where;
        where.file_ = file;
        where.function_ = function;
        where.line_ = line;
        return where;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return 0; }

private:
    const char* file_ = "";
    const char* function_ = "";
    std::uint_least32_t line_ = 0;
};
}  // namespace std
#endif
