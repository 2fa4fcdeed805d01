// The full amplifier-data records: an amplifier, its input-sensitivity settings and their level selections.
//
// Read when one amplifier is loaded whole. Re-parsing an AmplifierData replaces its settings
// list; re-parsing an AmpSpecs appends to its data list.
#pragma once

#include <vector>

#include "core/values/KivString.h"

class TiXmlElement;

/// One level selection of an input-sensitivity setting.
class AmpData {
public:
    virtual ~AmpData() = default;
    void parse(TiXmlElement const& element);
    void createXML(OV4::KivString& out) const;

    OV4::KivString selection = "0";
    float maxInput = 0;
    float gain = 0;
};

/// One input-sensitivity setting; named by its sensitivity, or by its max analog input when the
/// sensitivity is empty.
class AmpSpecs {
public:
    virtual ~AmpSpecs() = default;
    void parse(TiXmlElement const& element);
    void createXML(OV4::KivString& out) const;

    unsigned int selections = 0;
    OV4::KivString suggestedSelection;
    OV4::KivString sensitivity;
    OV4::KivString maxAnalogInput;
    bool bridge8Ohms = false;
    bool bridge4Ohms = false;
    std::vector<AmpData> data;
};

/// One whole amplifier.
class AmplifierData {
public:
    virtual ~AmplifierData() = default;
    void parse(TiXmlElement const& element);
    void createXML(OV4::KivString& out) const;

    OV4::KivString version;
    OV4::KivString name;
    OV4::KivString codeName;
    OV4::KivString brand;
    OV4::KivString series;
    OV4::KivString model;
    bool poweredSpeaker = false;
    bool dsp = false;
    OV4::KivString sourceProduct;
    OV4::KivString targetProduct;
    std::vector<AmpSpecs> specs;
};
