// The shared unit formatters from which the built-in control laws take their units.
//
// Each is built from five comma lists (normal, kilo, mega, milli, micro) while the library's statics
// are built; laws copy the one they are given, so nothing refers to these after a law is built. Seven
// of them are used by no built-in law and stand ready for laws a host registers. Read-only.
#pragma once

#include "model/laws/UnitsFormatter.h"

namespace OV4 {

extern const UnitsFormatter noUnits;           ///< no tokens
extern const UnitsFormatter hzFormatter;       ///< Hz, kHz, MHz ("m" is mega)
extern const UnitsFormatter dBFormatter;       ///< dB
extern const UnitsFormatter dBuFormatter;      ///< dBu
extern const UnitsFormatter secondsFormatter;  ///< s, ms, us ("m" is milli)
extern const UnitsFormatter ratioFormatter;    ///< ":1"
extern const UnitsFormatter percentFormatter;  ///< %
extern const UnitsFormatter metresFormatter;   ///< m ("M" is metres too)
extern const UnitsFormatter feetFormatter;     ///< ft
extern const UnitsFormatter octaveFormatter;   ///< Oct
extern const UnitsFormatter slopeFormatter;    ///< dB/Oct
extern const UnitsFormatter degreesFormatter;  ///< Degrees
extern const UnitsFormatter dbSpeedFormatter;  ///< dB/s

}  // namespace OV4
