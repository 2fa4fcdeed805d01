// WizardInfo: the catalogue of the factory speaker-tuning and amplifier-data files, and the data-file
// container (flag byte, CRC-32 binding the payload to the file's name, optionally scrambled payload).
//
// The catalogue builds the sorted choice lists a set-up wizard offers, after deleting outdated
// duplicates from its folders. One catalogue is used from one thread; it has no locks.
#pragma once

#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/values/KivString.h"
#include "formats/datafiles/AmplifierData.h"
#include "formats/datafiles/AmplifierInfo.h"
#include "formats/datafiles/SpeakerTuning.h"
#include "formats/datafiles/SpeakerTuningInfo.h"

/// The catalogue's folders, relative to the working folder; tests point them elsewhere.
extern std::string strSpeakerXmlFolder;
extern std::string strAmpXmlFolder;

class WizardInfo {
public:
    virtual ~WizardInfo() = default;

    // --- Container ---
    /// Descrambles the payload in place when flagged and reports whether the stored CRC matches the
    /// CRC of `fileName` followed by the plain payload. Never reads past `length`.
    bool checkData(unsigned char* data, unsigned int length, unsigned int& payloadOffset,
                   std::string const& fileName);
    /// Writes `sourcePath` as the payload of a data file at `destinationPath` named `fileName`.
    /// False when the source cannot be read or the destination cannot be written.
    bool checksumFile(std::string const& sourcePath, std::string const& destinationPath,
                      std::string const& fileName, bool scramble);
    /// Splits the five date fields off the end of a name without extension; true when all five were
    /// found. Outputs for missing fields keep their values.
    static bool decodeFileName(std::string const& name, std::string& base, unsigned int& year,
                               unsigned int& month, unsigned int& day, unsigned int& hour,
                               unsigned int& minute);

    // --- Catalogue ---
    void buildInfo();
    void parseSpeakerTunings();
    void parseAmplifiers();
    /// Deletes every data file whose undated name has a newer (or equal, listed earlier) version.
    void removeDuplicates(std::string const& folder);
    void buildMainSpeakerInfo();
    void buildSubInfo();
    void buildAmplifierInfo();

    // --- Whole loads and queries ---
    /// Throws OV4::OV4Exception "Speaker file error".
    void parseFullSpeakerTuning(SpeakerTuning& tuning, OV4::KivString const& path);
    /// Throws OV4::OV4Exception "Amplifier file error".
    void parseFullAmplifier(AmplifierInfo& info);
    unsigned int getMaxSpeakerInputs(CabinetInfo cabinet);
    void getAmpSpecs(AmplifierInfo& info, std::vector<OV4::KivString>& names);
    void getAmpSpecData(AmplifierInfo& info, OV4::KivString const& setting,
                        std::vector<OV4::KivString>& selections);
    void getAmpSpecAttributes(AmplifierInfo& info, OV4::KivString const& setting, AmpSpecs& out);

    /// The newest file seen so far for one undated name during duplicate removal.
    struct FileInfo {
        std::string path;
        time_t time = 0;
    };

    std::list<SpeakerTuningInfo> speakerTunings;
    std::map<AmplifierInfo, OV4::KivString> amplifierFiles;
    std::map<AmplifierInfo, AmplifierData> loadedAmplifiers;
    std::map<AmplifierInfo, OV4::KivString> amplifierTexts;
    std::map<AmplifierInfo, OV4::KivString> poweredSpeakerTexts;
    std::map<CabinetInfo, OV4::KivString> mainSpeakerTexts;
    std::map<CabinetInfo, OV4::KivString> subTexts;
    std::vector<OV4::KivString> mainSpeakerList;
    std::vector<OV4::KivString> subList;
    std::vector<OV4::KivString> amplifierList;
    std::vector<OV4::KivString> poweredSpeakerList;

private:
    void buildCabinetInfo(bool subwoofers, std::map<CabinetInfo, OV4::KivString>& texts,
                          std::vector<OV4::KivString>& list);
    /// The plain payload of a data file (".xml" as is, else through the container check); false when
    /// the file cannot be read or fails the check.
    bool readPayload(std::string const& path, std::string& payload);
    /// Removes the older dated duplicates in `folder`, then hands the path and plain payload of
    /// every readable data file in it to `read`.
    void forEachPayload(std::string const& folder,
                        std::function<void(std::string const& path, std::string const& payload)> const& read);
};
