#include "kit/hgrvet/hgrvet_files.h"

#include "files/coefficients.h"
#include "files/daily_input.h"
#include "kit/hgrvet/sites.h"
#include "runtime/checks.h"

namespace hgrvet::kit {

const char* day_field_name(int field) {
  static const char* const kNames[kDayFields] = {"NY", "IM", "ID", "JD", "PCP", "TMX", "TMN", "TAV"};
  return kNames[field];
}

DailyHeader DailyInput::read_header() {
  DailyHeader h;
  files::Blk2 blk2;
  rt::Array<std::int32_t, 3> LLAT{"LLAT"};
  rt::Var<std::int32_t> I{"I"};
  blk2.NAME.mark();
  LLAT.mark();
  // (A28 / 3I2): two records.
  h.name_lat = read_statement(
      file_, next_, files::kInputUnit, [&] { files::read_station_header(blk2, LLAT, I, site::kReadHeader); }, 2);
  next_ = h.name_lat.last_line + 1;
  h.name = std::string(blk2.NAME.unchecked().trimmed());
  for (int i = 0; i < 3; ++i) h.lat[static_cast<std::size_t>(i)] = LLAT.raw(i + 1);
  if (h.name_lat.fault) return h;

  rt::Var<float> ELEV{"ELEV"};
  rt::Var<std::int32_t> BEGIN{"BEGIN"}, END1{"END1"};
  ELEV.mark();
  BEGIN.mark();
  END1.mark();
  h.period = read_statement(file_, next_, files::kInputUnit,
                            [&] { files::read_study_period(ELEV, BEGIN, END1, site::kReadPeriod); });
  next_ = h.period.last_line + 1;
  h.elev = ELEV.unchecked();
  h.begin = BEGIN.unchecked();
  h.end1 = END1.unchecked();
  h.elev_given = !rt::is_undefined(ELEV.unchecked());
  h.begin_given = !rt::is_undefined(BEGIN.unchecked());
  h.end_given = !rt::is_undefined(END1.unchecked());
  return h;
}

bool DailyInput::read_day(DayRecord* out) {
  if (next_ > file_.lines()) return false;
  files::DailyRecord d;
  d.NY.mark();
  d.IM.mark();
  d.ID.mark();
  d.JD.mark();
  d.PCP.mark();
  d.TMX.mark();
  d.TMN.mark();
  d.TAV.mark();
  DayRecord r;
  r.st = read_statement(file_, next_, files::kInputUnit, [&] { files::read_day(d, site::kReadDay); });
  next_ = r.st.last_line + 1;
  r.NY = d.NY.unchecked();
  r.IM = d.IM.unchecked();
  r.ID = d.ID.unchecked();
  r.JD = d.JD.unchecked();
  r.PCP = d.PCP.unchecked();
  r.TMX = d.TMX.unchecked();
  r.TMN = d.TMN.unchecked();
  r.TAV = d.TAV.unchecked();
  const bool given[kDayFields] = {!rt::is_undefined(r.NY),  !rt::is_undefined(r.IM),  !rt::is_undefined(r.ID),
                                  !rt::is_undefined(r.JD),  !rt::is_undefined(r.PCP), !rt::is_undefined(r.TMX),
                                  !rt::is_undefined(r.TMN), !rt::is_undefined(r.TAV)};
  for (int i = 0; i < kDayFields; ++i) r.given[static_cast<std::size_t>(i)] = given[i];
  *out = r;
  return true;
}

CoefFile read_coefficient_file(const LineFile& file, int blocks) {
  CoefFile out;
  files::Blk2 blk2;
  files::Blk4 blk4;
  rt::Var<std::int32_t> J{"J"};
  int next = 1;
  auto run = [&](CoefFile::Part part, auto&& read) {
    Statement st = read_statement(file, next, files::kCoefUnit, read);
    next = st.last_line + 1;
    if (st.fault) {
      out.stop = st;
      out.stop_in = part;
    }
    return st;
  };
  // A row's elements are marked before its READ to see which ones it gave a
  // value; one it left keeps the zero of hgrvet's never-stored shared group.
  auto row = [&](CoefFile::Part part, rt::Array<float, kMonths, kStations>& a, std::int32_t I, const rt::Site& site,
                 CoefRow* r) {
    for (int m = 1; m <= kMonths; ++m) rt::fill_undefined(a.raw(m, I));
    r->st = run(part, [&] { files::read_coefficient_row(a, J, I, site); });
    for (int m = 1; m <= kMonths; ++m) {
      float& x = a.raw(m, I);
      const bool given = !rt::is_undefined(x);
      if (!given) x = 0.0f;
      r->v[static_cast<std::size_t>(m - 1)] = x;
      r->given[static_cast<std::size_t>(m - 1)] = given;
    }
  };
  for (std::int32_t I = 1; I <= kStations && I <= blocks; ++I) {
    CoefBlock b;
    b.description = run(CoefFile::kDescription, [&] { files::read_description(blk2, I, site::kReadStation); });
    if (out.stop) break;
    b.text.assign(blk2.STATION.raw(I).view());
    row(CoefFile::kEtrsRow, blk4.COEF, I, site::kReadCoef, &b.etrs);
    if (out.stop) break;
    row(CoefFile::kEtosRow, blk4.COEF1, I, site::kReadCoef1, &b.etos);
    if (out.stop) break;
    out.blocks.push_back(b);
  }
  return out;
}

}  // namespace hgrvet::kit
