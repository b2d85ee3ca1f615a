// The two tables of powers of ten shared by number input and output. A power
// 10^k is formed as P1 × P2 with s = k + 56, m = truncate(s / 14) and
// j = s − 14m: P1 = 10^j from kPow10Low (exact in double) and
// P2 = 10^(14m − 56) from kPow10High (each the double nearest the power).
#pragma once

namespace hgrvet::rt {

inline constexpr double kPow10Low[14] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};
inline constexpr double kPow10High[8] = {1e-56, 1e-42, 1e-28, 1e-14, 1e0, 1e14, 1e28, 1e42};

}  // namespace hgrvet::rt
