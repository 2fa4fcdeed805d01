#include "model/laws/UnitsFormatters.h"

namespace OV4 {

// The lists are stored exactly as the unit's texts are typed, blanks included: " octave" and
// " degrees" are tokens with their leading blank, and " Ocatave" keeps its spelling.
const UnitsFormatter noUnits("", "", "", "", "");
const UnitsFormatter hzFormatter("Hz,hz,hertz,Hertz", "kHz,KHz,khz,K,k", "MHz,mhz,M,m", "", "");
const UnitsFormatter dBFormatter("dB,db,dBs,dbs", "", "", "", "");
const UnitsFormatter dBuFormatter("dBu,dbu", "", "", "", "");
const UnitsFormatter secondsFormatter("s,S,secs", "", "", "ms,MS,m", "us,US,u");
const UnitsFormatter ratioFormatter(":1", "", "", "", "");
const UnitsFormatter percentFormatter("%", "", "", "", "");
const UnitsFormatter metresFormatter("m,M,meter,metre", "", "", "", "");
const UnitsFormatter feetFormatter("ft,FT", "", "", "", "");
const UnitsFormatter octaveFormatter("Oct,oct, Ocatave, octave", "", "", "", "");
const UnitsFormatter slopeFormatter("dB/Oct", "", "", "", "");
const UnitsFormatter degreesFormatter("Degrees, degrees", "", "", "", "");
const UnitsFormatter dbSpeedFormatter("dB/s", "", "", "", "");

}  // namespace OV4
