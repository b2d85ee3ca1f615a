// The station as a companion tool's command line gives it: --name, --lat and
// --elev, checked by the calibration tool's station code (calibrate/station.h),
// so that every tool takes and refuses a station as hgrvet-calibrate does.
#pragma once
#include "kit/cli/tool.h"
#include "kit/hgrvet/station.h"

namespace hgrvet::kit {

// --name, --lat and --elev (required) into the station calibrate's daily file
// writer takes.
Station station_options(const Args& a, LatitudeFields* lat);

}  // namespace hgrvet::kit
