// The processor's sixteen-byte compares, where it has them: SSE2, which every
// x86-64 processor has and an x86 build may ask for. g++ and clang++ say so
// with __SSE2__; MSVC never does, but says x64 (_M_X64) or an x86 build for
// SSE2 or later (_M_IX86_FP >= 2). Elsewhere HGRVET_KIT_SSE2 is not defined
// and the callers take their byte-at-a-time way. The intrinsics are used
// nowhere but here.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define HGRVET_KIT_SSE2 1
#include <emmintrin.h>
#endif

namespace hgrvet::kit::simd {

#if defined(HGRVET_KIT_SSE2)
inline constexpr bool kSixteenBytes = true;

// Sixteen bytes as one word (read from memory, or one byte sixteen times),
// and masks of the bytes equal to those of other words (bit k for byte k).
class Bytes16 {
 public:
  explicit Bytes16(const char* at) : v_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))) {}
  static Bytes16 repeated(char c) { return Bytes16(_mm_set1_epi8(c)); }
  unsigned equal(Bytes16 o) const { return mask(_mm_cmpeq_epi8(v_, o.v_)); }
  unsigned equal_any(Bytes16 a, Bytes16 b, Bytes16 c) const {
    return mask(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v_, a.v_), _mm_cmpeq_epi8(v_, b.v_)), _mm_cmpeq_epi8(v_, c.v_)));
  }

 private:
  explicit Bytes16(__m128i v) : v_(v) {}
  static unsigned mask(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
  __m128i v_;
};
#else
inline constexpr bool kSixteenBytes = false;
#endif

}  // namespace hgrvet::kit::simd
