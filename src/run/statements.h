// The source lines of the main program's statements: every check site and
// every I/O statement, declared once. Location lines of diagnostics show these
// numbers ("Error occurs at or near line 56 of _MAIN__"). Statements without a
// check site or I/O keep their line in a comment, so the numbering reads whole.
#pragma once
#include "runtime/site.h"

namespace hgrvet::run::line {

constexpr rt::Site at(int n) { return rt::Site{rt::ProgUnit::Main, n}; }

// Loading the station table.
constexpr rt::Site kOpenCoef = at(14);          // OPEN(2, FILE=COEFFILE)
constexpr rt::Site kWriteIntro = at(15);        // WRITE(*,T1)
constexpr rt::Site kReadStation = at(17);       // READ(2,'(A28)') STATION(I)
constexpr rt::Site kWriteStation = at(18);      // WRITE(*,T2) I, STATION(I)
constexpr rt::Site kReadCoef = at(19);          // READ(2,*) (COEF(J,I),J=1,12)
constexpr rt::Site kReadCoef1 = at(20);         // READ(2,*) (COEF1(J,I),J=1,12)
// The dialogue.
constexpr rt::Site kWriteStationPrompt = at(22);// WRITE(*,T3)
constexpr rt::Site kReadStationNo = at(23);     // READ(*,*) IFAC
constexpr rt::Site kWriteInputPrompt = at(24);  // WRITE(*,T4)
constexpr rt::Site kReadInputName = at(25);     // READ(*,*) DATA1
constexpr rt::Site kOpenInput = at(26);         // OPEN(1, FILE=DATA1)
constexpr rt::Site kWriteOutputPrompt = at(27); // WRITE(*,T5)
constexpr rt::Site kReadOutputName = at(28);    // READ(*,*) OUT1
constexpr rt::Site kOpenOutput = at(29);        // OPEN(15, FILE=OUT1)
constexpr rt::Site kWriteConfirm = at(30);      // WRITE(*,T6) OUT1
// The input header and the latitude.
constexpr rt::Site kReadHeader = at(32);        // READ(1,'(A28/3I2)') NAME, (LLAT(I),I=1,3)
constexpr rt::Site kReadPeriod = at(33);        // READ(1,*) ELEV, BEGIN, END1
constexpr rt::Site kXlat2 = at(35);             // XLAT2 = LLAT(2)
constexpr rt::Site kXlat3 = at(36);             // XLAT3 = LLAT(3)
// line 37, no check site:                  DECM = ((XLAT3/60.)+XLAT2)/60.
constexpr rt::Site kXltd = at(38);              // XLTD = LLAT(1)+DECM
constexpr rt::Site kWritePeriod = at(40);       // WRITE(*,T7) ELEV, BEGIN, END1
// The year loop.
constexpr rt::Site kSetMon2 = at(43);           // MON(2) = 28
// line 45, no check site:                  NYR = END1-BEGIN+1
constexpr rt::Site kYearLoop = at(46);          // DO 200 IY=1,NYR
constexpr rt::Site kIyear = at(47);             // IYEAR = IY+BEGIN-1
constexpr rt::Site kLeapMon2 = at(50);          // MON(2) = 29
constexpr rt::Site kCommonMon2 = at(54);        // MON(2) = 28
constexpr rt::Site kCallDaylit = at(57);        // CALL DAYLIT(NDYR, XLTD)
constexpr rt::Site kWriteName = at(59);         // WRITE(15,'(A28)') NAME
constexpr rt::Site kWriteCoefRow = at(60);      // WRITE(15,'(12F6.3)') (COEF(IMM,IFAC),IMM=1,12)
constexpr rt::Site kDayLoop = at(62);           // DO 150 DOY=1,NDYR
constexpr rt::Site kReadDay = at(63);           // READ(1,*) NY,IM,ID,JD,PCP,TMX,TMN,TAV
constexpr rt::Site kCompareDay = at(64);        // IF (JD.NE.DOY) THEN
constexpr rt::Site kWriteMismatch = at(65);     // WRITE(*,T8) IYEAR,DOY,NY,JD
constexpr rt::Site kTmax = at(68);              // TMAX = (TMX-32.)/1.8
constexpr rt::Site kTmin = at(69);              // TMIN = (TMN-32.)/1.8
constexpr rt::Site kTavg = at(70);              // TAVG = (TAV-32.)/1.8
constexpr rt::Site kEtohgrv = at(71);           // ETOHGRV = ((RA(DOY)*0.0023)*SQRT(TMAX-TMIN))*(17.8+TAVG)
// line 72, no check site:                  ETOHGRV = 0.016070867*ETOHGRV
constexpr rt::Site kEtr = at(73);               // ETR = COEF(IM,IFAC)*ETOHGRV
constexpr rt::Site kEto = at(74);               // ETO = COEF1(IM,IFAC)*ETOHGRV
// line 75, no check site:                  IF (ETOHGRV.LE.0.) ETR = 0.
// line 76, no check site:                  IF (ETOHGRV.LE.0.) ETO = 0.
constexpr rt::Site kWriteDay = at(77);          // WRITE(15,'(I4,I5,2I4,2F7.3,F6.2)') IYEAR,DOY,IM,ID,ETO,ETR,PCP
constexpr rt::Site kStop = at(81);              // 300 STOP

}  // namespace hgrvet::run::line
