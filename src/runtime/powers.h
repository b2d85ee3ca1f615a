// The powers of ten shared by number input and output. A power 10^k is formed
// as P1 × P2 with s = k + 56, m = truncate(s × 0.07142857142857142) and
// j = s − 14m: P1 = 10^j from kPow10Low (exact in double) and
// P2 = 10^(14m − 56) from kPow10High (each the double nearest the power).
// pow10_split is the one place that splits k; the tables built from it at
// compile time use it too.
#pragma once

namespace hgrvet::rt {

inline constexpr double kPow10Low[14] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};
inline constexpr double kPow10High[8] = {1e-56, 1e-42, 1e-28, 1e-14, 1e0, 1e14, 1e28, 1e42};

struct Pow10Split {
  double p1, p2;
};

// 10^k as P1 × P2, for -56 <= k <= 55.
constexpr Pow10Split pow10_split(int k) {
  const int s = k + 56;
  const int m = static_cast<int>(static_cast<double>(s) * 0.07142857142857142);
  return {kPow10Low[s - 14 * m], kPow10High[m]};
}

}  // namespace hgrvet::rt
