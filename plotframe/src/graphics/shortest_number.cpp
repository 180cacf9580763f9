// shortest_number.cpp — the shortest round-trip text of a double by Raffaello Giulietti's
// Schubfach algorithm. The value c · 2^q has an interval of reals that read back as it; scaled
// by a power of ten (its 128 leading bits, from a table made while compiling), the interval's
// ends are known to the last bit that matters, and the shortest decimal in it (of the candidates
// s and s/10, the nearest where both or neither fit) is found by a few comparisons. The digits,
// made two at a time, are laid out as std::to_chars lays them out.
#include "graphics/shortest_number.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {
__extension__ typedef unsigned __int128 uint128;

// An unsigned number of up to 1280 bits, for the table and the rare integer beyond 64 bits.
struct Big {
    std::array<std::uint32_t, 40> limb{};  // least significant first

    constexpr void multiply(std::uint32_t by) {
        std::uint64_t carry = 0;
        for (std::uint32_t& l : limb) {
            const std::uint64_t t = std::uint64_t(l) * by + carry;
            l = std::uint32_t(t);
            carry = t >> 32;
        }
    }
    constexpr std::uint32_t divide(std::uint32_t by) {  // returns the remainder
        std::uint64_t rest = 0;
        for (std::size_t i = limb.size(); i-- > 0;) {
            const std::uint64_t t = rest << 32 | limb[i];
            limb[i] = std::uint32_t(t / by);
            rest = t % by;
        }
        return std::uint32_t(rest);
    }
    constexpr int bits() const {
        for (std::size_t i = limb.size(); i-- > 0;)
            if (limb[i] != 0) return int(i) * 32 + 32 - std::countl_zero(limb[i]);
        return 0;
    }
    constexpr bool zero() const { return bits() == 0; }
    constexpr std::uint64_t limb_at(int i) const { return i >= 0 && i < int(limb.size()) ? limb[std::size_t(i)] : 0; }
    constexpr std::uint64_t bits_at(int from) const {  // the 64 bits from bit `from` up (from may be negative)
        const int first = from >= 0 ? from / 32 : -((31 - from) / 32);
        const int offset = from - first * 32;  // 0 to 31
        std::uint64_t result = limb_at(first) >> offset | limb_at(first + 1) << (32 - offset);
        if (offset > 0) result |= limb_at(first + 2) << (64 - offset);
        return result;
    }
};

struct Power {
    std::uint64_t high, low;  // g = high · 2^64 + low, 2^127 <= g < 2^128
};

// g(e) = floor(10^e · 2^-r) + 1, r = floor(log2 10^e) - 127, for e from -292 to 324: the 128
// leading bits of 10^e, rounded up. Negative powers come from 2^1100 divided by ten in turn
// (each division's floor is exact: floor(floor(x / 10) / 10) = floor(x / 100)).
constexpr int first_power = -292, last_power = 324;
constexpr std::array<Power, last_power - first_power + 1> powers = [] {
    std::array<Power, last_power - first_power + 1> table{};
    auto leading = [](const Big& x) {
        const int shift = x.bits() - 128;  // negative for the powers below 2^128: shifted up
        Power p{x.bits_at(shift + 64), x.bits_at(shift)};
        p.low += 1;
        if (p.low == 0) p.high += 1;
        return p;
    };
    Big up;
    up.limb[0] = 1;
    for (int e = 0; e <= last_power; ++e) {
        table[std::size_t(e - first_power)] = leading(up);
        up.multiply(10);
    }
    Big down;
    down.limb[1100 / 32] = 1u << (1100 % 32);
    for (int e = -1; e >= first_power; --e) {
        down.divide(10);
        table[std::size_t(e - first_power)] = leading(down);
    }
    return table;
}();

constexpr int floor_log2_pow10(int e) { return (e * 1741647) >> 19; }              // floor(e · log2 10)
constexpr int floor_log10_pow2(int e) { return (e * 1262611) >> 22; }              // floor(e · log10 2)
constexpr int floor_log10_three_quarters_pow2(int e) { return (e * 1262611 - 524031) >> 22; }

// The 64 bits of g · cp above its 128 lowest, the lowest of them set where any below were.
std::uint64_t round_to_odd(const Power& g, std::uint64_t cp) {
    const uint128 x = uint128(g.low) * cp, y = uint128(g.high) * cp;
    const std::uint64_t y0 = std::uint64_t(y), z = y0 + std::uint64_t(x >> 64);
    const std::uint64_t vbp = std::uint64_t(y >> 64) + (z < y0);
    return vbp | (z > 1);
}

struct Decimal {
    std::uint64_t digits;
    int exponent;  // value = digits · 10^exponent
};

// The shortest decimal that reads back as c · 2^q (c > 0), the nearest where several are as short.
Decimal shortest(std::uint64_t c, int q, bool lower_closer) {
    const bool even = c % 2 == 0;
    const std::uint64_t cbl = 4 * c - 2 + lower_closer, cb = 4 * c, cbr = 4 * c + 2;
    const int k = lower_closer ? floor_log10_three_quarters_pow2(q) : floor_log10_pow2(q);
    const int h = q + floor_log2_pow10(-k) + 1;
    const Power& g = powers[std::size_t(-k - first_power)];
    const std::uint64_t vbl = round_to_odd(g, cbl << h), vb = round_to_odd(g, cb << h), vbr = round_to_odd(g, cbr << h);
    const std::uint64_t lower = vbl + !even, upper = vbr - !even;
    const std::uint64_t s = vb / 4;
    if (s >= 10) {
        const std::uint64_t sp = s / 10;
        const bool up_inside = lower <= 40 * sp, wp_inside = 40 * sp + 40 <= upper;
        if (up_inside != wp_inside) return {sp + wp_inside, k + 1};
    }
    const bool u_inside = lower <= 4 * s, w_inside = 4 * s + 4 <= upper;
    if (u_inside != w_inside) return {s + w_inside, k};
    const std::uint64_t mid = 4 * s + 2;
    const bool round_up = vb > mid || (vb == mid && (s & 1) != 0);
    return {s + round_up, k};
}

// "00" to "99": the digits are made two at a time.
constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[std::size_t(2 * i)] = char('0' + i / 10);
        pairs[std::size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

void four_digits_before(char* end, std::uint32_t x) {  // x < 10000, with its leading zeros
    const std::uint32_t high = x / 100;
    std::memcpy(end - 4, &digit_pairs[2 * high], 2);
    std::memcpy(end - 2, &digit_pairs[2 * (x - high * 100)], 2);
}

// m's decimal digits, ending at `end`; returns where they begin. Eight at a time while more
// are left, then two at a time.
char* digits_before(char* end, std::uint64_t m) {
    char* p = end;
    while (m >= 100000000) {
        const std::uint64_t rest = m / 100000000;
        const auto eight = std::uint32_t(m - rest * 100000000);
        four_digits_before(p, eight % 10000);
        four_digits_before(p - 4, eight / 10000);
        p -= 8;
        m = rest;
    }
    auto x = std::uint32_t(m);
    while (x >= 100) {
        const std::uint32_t rest = x / 100;
        p -= 2;
        std::memcpy(p, &digit_pairs[2 * (x - rest * 100)], 2);
        x = rest;
    }
    if (x >= 10) {
        p -= 2;
        std::memcpy(p, &digit_pairs[2 * x], 2);
    } else {
        *--p = char('0' + x);
    }
    return p;
}

// An integer beyond 17 digits written in full, as fixed notation writes it: c · 2^q exactly.
char* write_whole(char* out, std::uint64_t c, int q) {
    Big x;
    x.limb[0] = std::uint32_t(c);
    x.limb[1] = std::uint32_t(c >> 32);
    for (int i = 0; i < q; ++i) x.multiply(2);
    char reversed[320];
    int n = 0;
    while (!x.zero()) reversed[n++] = char('0' + x.divide(10));
    for (int i = n - 1; i >= 0; --i) *out++ = reversed[i];
    return out;
}
}  // namespace

char* write_shortest(char* first, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char* out = first;
    if (bits >> 63) *out++ = '-';
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    const int biased = int(bits >> 52 & 0x7FF);
    if (biased == 0 && fraction == 0) {
        *out++ = '0';
        return out;
    }
    const std::uint64_t c = biased == 0 ? fraction : fraction | std::uint64_t(1) << 52;
    const int q = (biased == 0 ? 1 : biased) - 1075;

    Decimal d;
    if (q <= 0 && q > -53 && (c & ((std::uint64_t(1) << -q) - 1)) == 0) {
        d = {c >> -q, 0};  // a whole number below 2^53: its digits are exact
    } else {
        d = shortest(c, q, fraction == 0 && biased > 1);
    }
    while (d.digits % 10 == 0) {
        d.digits /= 10;
        ++d.exponent;
    }
    char text[24];
    char* const text_end = text + sizeof text;
    const char* digits = digits_before(text_end, d.digits);
    const int n = int(text_end - digits);
    const int exponent = d.exponent + n - 1;  // value = d1.d2…dn · 10^exponent

    // Fixed or scientific, whichever is shorter; fixed on a tie.
    const int exponent_digits = exponent >= 100 || exponent <= -100 ? 3 : 2;
    const int scientific_length = n + (n > 1 ? 1 : 0) + 2 + exponent_digits;
    const int fixed_length = exponent >= 0 ? (n > exponent + 1 ? n + 1 : exponent + 1) : n + 1 - exponent;
    if (fixed_length <= scientific_length) {
        if (exponent < 0) {
            *out++ = '0';
            *out++ = '.';
            for (int z = 0; z < -exponent - 1; ++z) *out++ = '0';
        } else if (n > exponent + 1) {  // a point among the digits
            out = std::copy(digits, digits + exponent + 1, out);
            *out++ = '.';
            digits += exponent + 1;
        } else {  // a whole number: its exact digits, also beyond the shortest ones
            if (q > 0) return write_whole(out, c, q);
            const char* whole = digits_before(text_end, c >> -q);
            return std::copy(whole, static_cast<const char*>(text_end), out);
        }
        return std::copy(digits, static_cast<const char*>(text_end), out);
    }
    *out++ = digits[0];
    if (n > 1) {
        *out++ = '.';
        out = std::copy(digits + 1, static_cast<const char*>(text_end), out);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (exponent_digits == 3) *out++ = char('0' + magnitude / 100);
    std::memcpy(out, &digit_pairs[std::size_t(2 * (magnitude % 100))], 2);
    return out + 2;
}
