// Attribute sets that the full speaker-tuning records and their summaries read and write alike.
#pragma once

#include <ostream>

#include "core/values/KivString.h"

class TiXmlElement;

namespace DataFiles {

void readTuningAttributes(TiXmlElement const& element, OV4::KivString& version, OV4::KivString& name,
                          OV4::KivString& codeName, OV4::KivString& brand, OV4::KivString& series,
                          OV4::KivString& targetProduct, OV4::KivString& sourceProduct,
                          unsigned int& cabinetCount, bool& locked);

void readCabinetAttributes(TiXmlElement const& element, OV4::KivString& type, OV4::KivString& brand,
                           OV4::KivString& series, OV4::KivString& model, bool& powered,
                           unsigned int& inputCount, unsigned int& driverCount, bool& locked);

/// "<Cabinet Version = '1'" and every attribute up to Powered; the caller closes the element.
void writeCabinetSummary(std::ostream& xml, OV4::KivString const& type, OV4::KivString const& brand,
                         OV4::KivString const& series, OV4::KivString const& model, bool powered,
                         unsigned int inputCount, unsigned int driverCount);

}  // namespace DataFiles
