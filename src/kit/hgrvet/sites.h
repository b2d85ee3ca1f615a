// The statements of hgrvet's main program that the kit runs on a tool's
// behalf, each at the source line hgrvet gives it: a report raised inside one
// of them carries the same place it would carry in hgrvet. The kit keeps its
// own copy of these lines so that no tool depends on the main program;
// tests/kit/hgrvet/sites_test.cpp holds every row against hgrvet's table.
#pragma once
#include "runtime/site.h"

namespace hgrvet::kit::site {

constexpr rt::Site main_at(int n) { return rt::Site{rt::ProgUnit::Main, n}; }

// Loading the station table.
constexpr rt::Site kReadStation = main_at(17);  // READ(2,'(A28)') STATION(I)
constexpr rt::Site kReadCoef = main_at(19);     // READ(2,*) (COEF(J,I),J=1,12)
constexpr rt::Site kReadCoef1 = main_at(20);    // READ(2,*) (COEF1(J,I),J=1,12)
// The daily input file's header.
constexpr rt::Site kReadHeader = main_at(32);  // READ(1,'(A28/3I2)') NAME, (LLAT(I),I=1,3)
constexpr rt::Site kReadPeriod = main_at(33);  // READ(1,*) ELEV, BEGIN, END1
// The year loop.
constexpr rt::Site kSetMon2 = main_at(43);     // MON(2) = 28
constexpr rt::Site kLeapMon2 = main_at(50);    // MON(2) = 29
constexpr rt::Site kCommonMon2 = main_at(54);  // MON(2) = 28
constexpr rt::Site kCallDaylit = main_at(57);  // CALL DAYLIT(NDYR, XLTD)
// The day loop.
constexpr rt::Site kReadDay = main_at(63);  // READ(1,*) NY,IM,ID,JD,PCP,TMX,TMN,TAV
constexpr rt::Site kEtohgrv = main_at(71);  // ETOHGRV = ((RA(DOY)*0.0023)*SQRT(TMAX-TMIN))*(17.8+TAVG)

}  // namespace hgrvet::kit::site
