// The main program: its 31 local variables, the shared groups, and the main
// sequence from the coefficient file to the last day of the study period.
#pragma once
#include <cstdint>

#include "et/daylit.h"
#include "et/groups.h"
#include "files/coefficients.h"
#include "files/daily_input.h"
#include "runtime/checks.h"
#include "runtime/chars.h"

namespace hgrvet::run {

class Program {
 public:
  // Runs the main sequence; every path ends in end_run.
  [[noreturn]] void run();

 private:
  using Int = rt::Var<std::int32_t>;
  using Real = rt::Var<float>;
  using Name = rt::Var<rt::Chars<80>>;

  void load_station_table();
  void dialogue();
  void read_input_header();
  [[noreturn]] void year_loop();
  void write_output_header();
  // One day of the day loop; false when its day number does not match.
  bool process_day();
  [[noreturn]] void stop(int level);

  // Shared groups, every byte zero at the start but for BLK3's calendar.
  et::Blk1 blk1_;
  files::Blk2 blk2_;
  et::Blk3 blk3_;
  files::Blk4 blk4_;
  et::Solar solar_;
  et::Blk5 blk5_;
  et::DaylitState daylit_;

  // Local variables, marked undefined at entry.
  rt::EntryMark entry_;
  Real ETO{"ETO"}, ETR{"ETR"}, ETOHGRV{"ETOHGRV"}, TAVG{"TAVG"}, TMIN{"TMIN"}, TMAX{"TMAX"};
  files::DailyRecord day_;  // TAV, TMN, TMX, PCP, JD, ID, IM, NY
  Int IMM{"IMM"}, IX{"IX"}, IY{"IY"}, NYR{"NYR"};
  Real DECM{"DECM"}, XLAT3{"XLAT3"}, XLAT2{"XLAT2"}, ELEV{"ELEV"};
  Int J{"J"}, I{"I"};
  rt::Array<std::int32_t, 3> LLAT{"LLAT"};
  Int DOY{"DOY"}, END1{"END1"}, BEGIN{"BEGIN"};
  Name COEFFILE{"COEFFILE"}, OUT1{"OUT1"}, DATA1{"DATA1"};
};

}  // namespace hgrvet::run
