// The station as a companion tool's command line gives it: --name, --lat and
// --elev, checked by the calibration tool's station code (calibrate/station.h),
// so that every tool takes and refuses a station as hgrvet-calibrate does.
#pragma once
#include "calibrate/station.h"
#include "tools/common/tool.h"

namespace hgrvet::tools {

using calibrate::latitude_note;
using calibrate::LatitudeFields;
using calibrate::parse_latitude;

// --name, --lat and --elev (required) into the station calibrate's daily file
// writer takes.
calibrate::Station station_options(const Args& a, LatitudeFields* lat);

}  // namespace hgrvet::tools
