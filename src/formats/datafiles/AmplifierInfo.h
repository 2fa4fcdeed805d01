// The summary of one amplifier: one choice in an amplifier list and the catalogue's key for it.
//
// Order: exact "Tavel" first, exact "Custom" last (all "Custom" amplifiers are equivalent), the rest
// by brand, series and model ignoring case.
#pragma once

#include "core/values/KivString.h"

class TiXmlElement;

class AmplifierInfo {
public:
    virtual ~AmplifierInfo() = default;
    virtual bool operator<(AmplifierInfo const& other) const;

    void parse(TiXmlElement const& element);
    void createXML(OV4::KivString& out) const;
    /// Reads a text whose first element is "AmplifierInfo" (the form createXML writes).
    bool parseStringXML(OV4::KivString const& text);
    /// Reads a text whose first element is "AmplifierData" (a data file's root start tag, closed).
    bool parseAmplifierDataElement(OV4::KivString const& text);
    /// Brand, series and model from an item name: fields split at every "_", empty ones kept.
    void parseFilename(OV4::KivString const& name);

    OV4::KivString brand;
    OV4::KivString series;
    OV4::KivString model;
    bool poweredSpeaker = false;
    bool dsp = false;
    OV4::KivString targetProduct;
    OV4::KivString version;
};
