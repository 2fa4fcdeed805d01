// Speaker-tuning summaries, read for every file while the catalogue is built.
//
// Each summary has a one-element XML text that stands for one choice in a list; CabinetInfo carries
// the order in which cabinet choices are listed: exact "NRV" first, exact "Custom" last, the rest by
// brand, series and model ignoring case.
#pragma once

#include <vector>

#include "core/values/KivString.h"

class TiXmlElement;

/// The summary of one cabinet.
class CabinetInfo {
public:
    virtual ~CabinetInfo() = default;
    virtual bool operator<(CabinetInfo const& other) const;

    void parse(TiXmlElement const& element);
    void createXML(OV4::KivString& out) const;
    /// Reads a text such as createXML writes; false on malformed text or a conversion error.
    bool parseStringXML(OV4::KivString const& text);
    bool isCustom() const;

    OV4::KivString type;
    OV4::KivString brand;
    OV4::KivString series;
    OV4::KivString model;
    bool powered = false;
    unsigned int inputCount = 0;
    unsigned int driverCount = 0;
    bool locked = false;
};

/// The summary of one tuning.
class SpeakerTuningInfo {
public:
    virtual ~SpeakerTuningInfo() = default;

    void parse(TiXmlElement const& element);
    void createXML(OV4::KivString& out) const;
    bool parseStringXML(OV4::KivString const& text);

    OV4::KivString filePath;  ///< the file the summary came from; not part of the XML
    OV4::KivString version;
    OV4::KivString name;
    OV4::KivString codeName;
    OV4::KivString brand;
    OV4::KivString series;
    OV4::KivString sourceProduct;
    OV4::KivString targetProduct;
    unsigned int cabinetCount = 0;
    bool locked = false;
    std::vector<CabinetInfo> cabinets;
};
