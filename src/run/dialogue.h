// The console texts T1 to T8, each a format in the program's own notation.
#pragma once
#include "runtime/format.h"

namespace hgrvet::run::dialogue {

const rt::Format& intro();            // T1
const rt::Format& station_line();     // T2: I, STATION(I)
const rt::Format& station_prompt();   // T3
const rt::Format& input_prompt();     // T4
const rt::Format& output_prompt();    // T5
const rt::Format& confirmation();     // T6: OUT1
const rt::Format& period();           // T7: ELEV, BEGIN, END1
const rt::Format& mismatch();         // T8: IYEAR, DOY, NY, JD

}  // namespace hgrvet::run::dialogue
