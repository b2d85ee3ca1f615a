#include "run/program.h"

#include "et/calendar.h"
#include "et/hargreaves.h"
#include "files/output_file.h"
#include "run/dialogue.h"
#include "run/statements.h"
#include "runtime/diagnostics.h"
#include "runtime/io.h"
#include "runtime/startup.h"
#include "runtime/units.h"

namespace hgrvet::run {
namespace {

constexpr int kConsoleIn = rt::kInputUnit;
constexpr int kConsoleOut = rt::kOutputUnit;

// INTEGER arithmetic wraps as 32-bit two's complement.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

template <class T>
void read_answer(rt::Var<T>& v, const rt::Site& site) {
  const rt::Item items[] = {rt::item(v)};
  rt::read_list(kConsoleIn, site, items, 1);
}

}  // namespace

void Program::run() {
  rt::mark_undefined(entry_, ETO, ETR, ETOHGRV, TAVG, TMIN, TMAX, day_.TAV, day_.TMN, day_.TMX, day_.PCP, day_.JD,
                     day_.ID, day_.IM, day_.NY, IMM, IX, IY, NYR, DECM, XLAT3, XLAT2, ELEV, J, I, LLAT, DOY, END1,
                     BEGIN, COEFFILE, OUT1, DATA1);
  load_station_table();
  dialogue();
  read_input_header();
  year_loop();
}

// Steps 1 to 3: the coefficient file on unit 2, the introduction, and the 15
// stations, each listed as soon as its description has been read.
void Program::load_station_table() {
  COEFFILE.ref().assign("COEFHGRV.DAT");
  rt::units().open(files::kCoefUnit, COEFFILE.unchecked().view(), line::kOpenCoef);
  rt::write(kConsoleOut, line::kWriteIntro, dialogue::intro());
  for (I = 1; I.unchecked() <= files::kStations; I = I.unchecked() + 1) {
    files::read_description(blk2_, I.unchecked(), line::kReadStation);
    rt::write(kConsoleOut, line::kWriteStation, dialogue::station_line(), I.unchecked(),
              blk2_.STATION.fetch(line::kWriteStation, I.unchecked()));
    files::read_coefficient_row(blk4_.COEF, J, I.unchecked(), line::kReadCoef);
    files::read_coefficient_row(blk4_.COEF1, J, I.unchecked(), line::kReadCoef1);
  }
}

// Steps 4 to 6: the three questions; the input and output files connected.
void Program::dialogue() {
  rt::write(kConsoleOut, line::kWriteStationPrompt, dialogue::station_prompt());
  read_answer(blk4_.IFAC, line::kReadStationNo);
  rt::write(kConsoleOut, line::kWriteInputPrompt, dialogue::input_prompt());
  read_answer(DATA1, line::kReadInputName);
  rt::units().open(files::kInputUnit, DATA1.use(line::kOpenInput).view(), line::kOpenInput);
  rt::write(kConsoleOut, line::kWriteOutputPrompt, dialogue::output_prompt());
  read_answer(OUT1, line::kReadOutputName);
  rt::units().open(files::kOutputUnit, OUT1.use(line::kOpenOutput).view(), line::kOpenOutput, rt::UnitUse::Output);
  rt::write(kConsoleOut, line::kWriteConfirm, dialogue::confirmation(), OUT1.unchecked());
}

// Steps 7 to 9: the header, the latitude in decimal degrees, the echo.
void Program::read_input_header() {
  files::read_station_header(blk2_, LLAT, I, line::kReadHeader);
  files::read_study_period(ELEV, BEGIN, END1, line::kReadPeriod);
  XLAT2 = et::real_of(LLAT.fetch(line::kXlat2, 2));
  XLAT3 = et::real_of(LLAT.fetch(line::kXlat3, 3));
  DECM = et::degree_fraction(XLAT3.unchecked(), XLAT2.unchecked());
  blk5_.XLTD = et::decimal_latitude(LLAT.fetch(line::kXltd, 1), DECM.unchecked());
  // The items of a statement are checked in the order it lists them, one per
  // line, so the first undefined item is the one reported on every compiler.
  const float elev = ELEV.use(line::kWritePeriod);
  const std::int32_t begin = BEGIN.use(line::kWritePeriod);
  const std::int32_t end1 = END1.use(line::kWritePeriod);
  rt::write(kConsoleOut, line::kWritePeriod, dialogue::period(), elev, begin, end1);
}

// Steps 10 to 13: every year of the study period, every day of each year.
void Program::year_loop() {
  et::set_up_years(blk1_, blk3_, line::kSetMon2);
  NYR = wrap(static_cast<std::int64_t>(END1.unchecked()) - BEGIN.unchecked() + 1);
  const std::int32_t years = NYR.use(line::kYearLoop);
  for (IY = 1; IY.unchecked() <= years; IY = IY.unchecked() + 1) {
    blk1_.IYEAR = wrap(static_cast<std::int64_t>(IY.unchecked()) + BEGIN.use(line::kIyear) - 1);
    et::apply_leap_year_rule(blk1_, blk3_, IX.ref(), {line::kLeapMon2, line::kCommonMon2});
    et::call_daylit(daylit_, line::kCallDaylit, blk1_.NDYR, blk5_.XLTD, solar_);
    if (IY.unchecked() == 1) write_output_header();
    const std::int32_t days = blk1_.NDYR.use(line::kDayLoop);
    for (DOY = 1; DOY.unchecked() <= days; DOY = DOY.unchecked() + 1)
      if (!process_day()) stop(rt::kWarning);
    if (IY.unchecked() == INT32_MAX) break;  // the DO loop ends without wrapping its counter
  }
  stop(0);
}

// Step 12.4, first year only: the station name and its ETrs coefficients.
void Program::write_output_header() {
  files::write_station_name(blk2_.NAME.use(line::kWriteName), line::kWriteName);
  float row[files::kMonths];
  for (IMM = 1; IMM.unchecked() <= files::kMonths; IMM = IMM.unchecked() + 1)
    row[IMM.unchecked() - 1] = blk4_.COEF.fetch(line::kWriteCoefRow, IMM.unchecked(), blk4_.IFAC.use(line::kWriteCoefRow));
  files::write_coefficient_row(row, line::kWriteCoefRow);
}

// Step 12.5: read the day, check its day number, compute and write it.
bool Program::process_day() {
  files::DailyRecord& d = day_;
  files::read_day(d, line::kReadDay);
  if (d.JD.use(line::kCompareDay) != DOY.unchecked()) {
    const std::int32_t iyear = blk1_.IYEAR.use(line::kWriteMismatch);
    const std::int32_t doy = DOY.use(line::kWriteMismatch);
    const std::int32_t ny = d.NY.use(line::kWriteMismatch);
    const std::int32_t jd = d.JD.use(line::kWriteMismatch);
    rt::write(kConsoleOut, line::kWriteMismatch, dialogue::mismatch(), iyear, doy, ny, jd);
    return false;
  }
  TMAX = et::celsius(d.TMX.use(line::kTmax));
  TMIN = et::celsius(d.TMN.use(line::kTmin));
  TAVG = et::celsius(d.TAV.use(line::kTavg));
  ETOHGRV = et::hargreaves_radiation(solar_.RA.fetch(line::kEtohgrv, DOY.unchecked()), TMAX.unchecked(), TMIN.unchecked(), TAVG.unchecked(),
                                     line::kEtohgrv);
  ETOHGRV = et::radiation_to_inches(ETOHGRV.unchecked());
  {  // ETR = COEF(IM,IFAC)*ETOHGRV: IM, IFAC, the element, then ETOHGRV.
    const std::int32_t im = d.IM.use(line::kEtr);
    const std::int32_t ifac = blk4_.IFAC.use(line::kEtr);
    const float coef = blk4_.COEF.fetch(line::kEtr, im, ifac);
    ETR = et::times_coefficient(coef, ETOHGRV.use(line::kEtr));
  }
  {  // ETO = COEF1(IM,IFAC)*ETOHGRV
    const std::int32_t im = d.IM.use(line::kEto);
    const std::int32_t ifac = blk4_.IFAC.use(line::kEto);
    ETO = et::times_coefficient(blk4_.COEF1.fetch(line::kEto, im, ifac), ETOHGRV.unchecked());
  }
  ETR = et::zero_unless_positive(ETOHGRV.unchecked(), ETR.unchecked());
  ETO = et::zero_unless_positive(ETOHGRV.unchecked(), ETO.unchecked());
  // WRITE(15,...) IYEAR, DOY, IM, ID, ETO, ETR, PCP, checked in that order.
  const std::int32_t iyear = blk1_.IYEAR.use(line::kWriteDay);
  const std::int32_t im = d.IM.use(line::kWriteDay);
  const std::int32_t id = d.ID.use(line::kWriteDay);
  const float eto = ETO.use(line::kWriteDay);
  const float etr = ETR.use(line::kWriteDay);
  const float pcp = d.PCP.use(line::kWriteDay);
  files::write_day(iyear, DOY.unchecked(), im, id, eto, etr, pcp, line::kWriteDay);
  return true;
}

void Program::stop(int level) { rt::end_run(level, line::kStop); }

}  // namespace hgrvet::run
