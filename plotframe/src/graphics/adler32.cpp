// adler32.cpp — Adler-32: a = 1 + the sum of the bytes, b = the sum of the a after each byte,
// both modulo 65 521; the checksum is b << 16 | a.
//
// Both sums are reduced once per run of 5 552 bytes, the longest run after which b still fits in
// 32 bits. A step of 32 bytes c[0..31] advances the sums by
//     b += 32·a + 32·c[0] + 31·c[1] + … + 1·c[31],   a += c[0] + … + c[31],
// so a run of steps needs three sums, which vectors keep: the bytes (a), the byte sums as they
// stood before each step (the a that each step's 32·a adds up), and for each of the 32 places in
// a step the bytes that stood there, weighted every 128 steps: the multiply-add takes signed
// 16-bit numbers, and 128 × 255 < 32 768.
#include "graphics/adler32.hpp"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint32_t modulus = 65521;
constexpr std::size_t longest_run = 5552;  // 255·n(n+1)/2 + (n+1)(modulus−1) < 2^32

#if defined(__SSE2__)
std::uint32_t sum_of_lanes(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return std::uint32_t(_mm_cvtsi128_si32(v));
}

// Advances a and b over `steps` × 32 bytes, within one run (no reduction needed).
void add_steps(const std::uint8_t* bytes, std::size_t steps, std::uint32_t& a, std::uint32_t& b) {
    constexpr std::size_t steps_per_weighing = 128;
    const __m128i zero = _mm_setzero_si128();
    __m128i byte_sums = zero;    // psadbw: two lanes of eight bytes each
    __m128i sums_before = zero;  // byte_sums as it stood before each step, added up
    __m128i weighted = zero;
    for (std::size_t done = 0; done < steps;) {
        const std::size_t end = std::min(steps, done + steps_per_weighing);
        // The bytes at places 0-7, 8-15, 16-23 and 24-31 of the steps since the last weighing.
        __m128i places_0 = zero, places_8 = zero, places_16 = zero, places_24 = zero;
        for (; done < end; ++done, bytes += 32) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
            sums_before = _mm_add_epi32(sums_before, byte_sums);
            byte_sums = _mm_add_epi32(byte_sums, _mm_sad_epu8(first, zero));
            byte_sums = _mm_add_epi32(byte_sums, _mm_sad_epu8(second, zero));
            places_0 = _mm_add_epi16(places_0, _mm_unpacklo_epi8(first, zero));
            places_8 = _mm_add_epi16(places_8, _mm_unpackhi_epi8(first, zero));
            places_16 = _mm_add_epi16(places_16, _mm_unpacklo_epi8(second, zero));
            places_24 = _mm_add_epi16(places_24, _mm_unpackhi_epi8(second, zero));
        }
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(places_0, _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25)));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(places_8, _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17)));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(places_16, _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9)));
        weighted = _mm_add_epi32(weighted, _mm_madd_epi16(places_24, _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1)));
    }
    b += std::uint32_t(32 * (steps * a + sum_of_lanes(sums_before)) + sum_of_lanes(weighted));
    a += sum_of_lanes(byte_sums);
}
#endif

}  // namespace

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
    std::uint32_t a = 1, b = 0;
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        std::size_t run = std::min(left, longest_run);
        left -= run;
#if defined(__SSE2__)
        add_steps(next, run / 32, a, b);
        next += run / 32 * 32;
        run %= 32;
#endif
        for (; run > 0; --run) {
            a += *next++;
            b += a;
        }
        a %= modulus;
        b %= modulus;
    }
    return b << 16 | a;
}
