#pragma once

#include <QtGlobal>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quenzo {

// Finds the task file's separators in UTF-16 text in one pass, eight characters at a time where
// the processor allows it: records are long and most fields short.
namespace SeparatorSearch {

// Calls found(index) for every `a` or `b` in chars[0, size), in order.
template <typename Found>
void forEach(const char16_t* chars, qsizetype size, char16_t a, char16_t b, Found&& found) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi16(static_cast<short>(a));
    const __m128i wantB = _mm_set1_epi16(static_cast<short>(b));
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        const __m128i hits =
            _mm_or_si128(_mm_cmpeq_epi16(block, wantA), _mm_cmpeq_epi16(block, wantB));
        // Two mask bits per character.
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        while (mask != 0) {
            found(i + std::countr_zero(mask) / 2);
            mask &= mask - 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < size; ++i) {
        if (chars[i] == a || chars[i] == b) {
            found(i);
        }
    }
}

} // namespace SeparatorSearch

} // namespace quenzo
