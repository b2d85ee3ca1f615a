// The kit runs some of hgrvet's main-program statements on a tool's behalf at
// the lines hgrvet gives them: each row of its table against hgrvet's own.
#include "kit/hgrvet/sites.h"

#include <gtest/gtest.h>

#include "run/statements.h"

namespace hgrvet::kit {
namespace {

TEST(Sites, EachStatementStandsAtHgrvetsLine) {
  struct Row {
    const char* statement;
    rt::Site kit, hgrvet;
  };
  const Row rows[] = {
      {"READ STATION(I)", site::kReadStation, run::line::kReadStation},
      {"READ COEF", site::kReadCoef, run::line::kReadCoef},
      {"READ COEF1", site::kReadCoef1, run::line::kReadCoef1},
      {"READ NAME, LLAT", site::kReadHeader, run::line::kReadHeader},
      {"READ ELEV, BEGIN, END1", site::kReadPeriod, run::line::kReadPeriod},
      {"MON(2) = 28 before the loop", site::kSetMon2, run::line::kSetMon2},
      {"MON(2) = 29", site::kLeapMon2, run::line::kLeapMon2},
      {"MON(2) = 28", site::kCommonMon2, run::line::kCommonMon2},
      {"CALL DAYLIT", site::kCallDaylit, run::line::kCallDaylit},
      {"READ a day", site::kReadDay, run::line::kReadDay},
      {"ETOHGRV", site::kEtohgrv, run::line::kEtohgrv},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.statement);
    EXPECT_EQ(r.kit.unit, r.hgrvet.unit);
    EXPECT_EQ(r.kit.line, r.hgrvet.line);
  }
}

}  // namespace
}  // namespace hgrvet::kit
