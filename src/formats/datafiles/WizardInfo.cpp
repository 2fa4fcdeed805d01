#include "formats/datafiles/WizardInfo.h"

#include <tinyxml.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Diagnostics.h"
#include "core/OV4Exception.h"
#include "core/PeerText.h"
#include "formats/datafiles/RecordXml.h"

std::string strSpeakerXmlFolder = "../../../../../../../SpeakerTunings/FactoryTunings";
std::string strAmpXmlFolder = "../../../../../../../AmpData/FactoryAmpData";

namespace fs = std::filesystem;

// ============================================================================================
// Container
// ============================================================================================

namespace {
const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

uint32_t crcUpdate(uint32_t crc, unsigned char const* data, size_t length) {
    const auto& table = crcTable();
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// CRC-32 over the file's name and then the plain payload: a file renamed fails its check.
uint32_t nameAndPayloadCrc(std::string const& fileName, unsigned char const* payload, size_t length) {
    uint32_t crc =
        crcUpdate(0xFFFFFFFFu, reinterpret_cast<unsigned char const*>(fileName.data()), fileName.size());
    return crcUpdate(crc, payload, length) ^ 0xFFFFFFFFu;
}

// Scrambling and descrambling are the same operation.
void applyKeystream(uint32_t state, unsigned char* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        data[i] ^= static_cast<unsigned char>(state & 0xFF);
        uint32_t t = state * 9u;
        state = (t ^ (t >> 11)) * 0x8001u;
    }
}

bool readWholeFile(std::string const& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool hasDataFileExtension(fs::path const& path) {
    std::string ext = path.extension().string();
    return ext == ".xml" || ext == ".zmt";
}

// Leading decimal digits as an unsigned number, saturating; no digits gives 0.
unsigned int leadingDigits(std::string const& text) {
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return static_cast<unsigned int>(value);
}

// Splits up to five fields off the end at "_", last field first; returns how many were split off.
int splitDateFields(std::string const& name, std::string& base, std::string fields[5]) {
    int found = 0;
    std::string collected;
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == '_' && found < 5) {
            fields[found++] = collected;
            collected.clear();
        } else {
            collected.insert(collected.begin(), name[i]);
        }
    }
    base = collected;
    return found;
}

std::vector<fs::path> listFolder(std::string const& folder) {
    std::vector<fs::path> entries;
    try {
        for (auto const& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
    } catch (fs::filesystem_error const& e) {
        throw OV4::OV4Exception(std::string("Cannot list folder ") + folder + ": " + e.what());
    }
    return entries;
}

bool isDirectory(std::string const& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec);
}
}  // namespace

bool WizardInfo::checkData(unsigned char* data, unsigned int length, unsigned int& payloadOffset,
                           std::string const& fileName) {
    payloadOffset = 0;
    if (length == 0) return false;
    unsigned char flag = data[0];
    payloadOffset = 1;
    if (length < 5) return false;
    uint32_t stored =
        (uint32_t(data[1]) << 24) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 8) | data[4];
    payloadOffset = 5;
    if (flag == 1) applyKeystream(stored, data + 5, length - 5);
    return nameAndPayloadCrc(fileName, data + 5, length - 5) == stored;
}

bool WizardInfo::checksumFile(std::string const& sourcePath, std::string const& destinationPath,
                              std::string const& fileName, bool scramble) {
    std::string buffer;
    try {
        if (!readWholeFile(sourcePath, buffer)) return false;
    } catch (std::bad_alloc const&) {
        return false;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    uint32_t crc = nameAndPayloadCrc(fileName, bytes, buffer.size());
    if (scramble) applyKeystream(crc, bytes, buffer.size());
    std::ofstream out(destinationPath, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const char header[5] = {static_cast<char>(scramble ? 1 : 0), static_cast<char>(crc >> 24),
                            static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
                            static_cast<char>(crc)};
    out.write(header, 5);
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.close();
    return !out.fail();
}

bool WizardInfo::decodeFileName(std::string const& name, std::string& base, unsigned int& year,
                                unsigned int& month, unsigned int& day, unsigned int& hour,
                                unsigned int& minute) {
    std::string fields[5];
    int found = splitDateFields(name, base, fields);
    unsigned int* outputs[5] = {&minute, &hour, &day, &month, &year};
    for (int i = 0; i < found; ++i) *outputs[i] = leadingDigits(fields[i]);
    return found == 5;
}

bool WizardInfo::readPayload(std::string const& path, std::string& payload) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) return false;
    fs::path p(path);
    if (p.extension() == ".xml") {
        payload = std::move(bytes);
        return true;
    }
    unsigned int offset = 0;
    if (bytes.size() > 0xFFFFFFFFu) return false;
    if (!checkData(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                   offset, p.filename().string()))
        return false;
    payload = bytes.substr(offset);
    return true;
}

// ============================================================================================
// Catalogue
// ============================================================================================

void WizardInfo::buildInfo() {
    parseSpeakerTunings();
    buildMainSpeakerInfo();
    buildSubInfo();
    parseAmplifiers();
    buildAmplifierInfo();
}

void WizardInfo::parseSpeakerTunings() {
    speakerTunings.clear();
    forEachPayload(strSpeakerXmlFolder, [this](std::string const& path, std::string const& payload) {
        // A file that does not read whole is left out of the catalogue.
        DataFiles::parseFirstElement(payload, "SpeakerTuning", [this, &path](TiXmlElement const& root) {
            SpeakerTuningInfo info;
            info.filePath = path;
            info.parse(root);
            speakerTunings.push_back(info);
        });
    });
}

void WizardInfo::parseAmplifiers() {
    amplifierFiles.clear();
    forEachPayload(strAmpXmlFolder, [this](std::string const& path, std::string const& payload) {
        // Only the root's attributes are needed: cut its start tag out and close it as empty.
        size_t start = payload.find("<AmplifierData");
        if (start == std::string::npos) return;
        size_t close = payload.find('>', start);
        if (close == std::string::npos) return;
        std::string root = payload.substr(0, close) + "/>";
        AmplifierInfo info;
        if (!info.parseAmplifierDataElement(root)) return;
        amplifierFiles[info] = path;
    });
}

void WizardInfo::forEachPayload(
    std::string const& folder,
    std::function<void(std::string const& path, std::string const& payload)> const& read) {
    removeDuplicates(folder);
    if (!isDirectory(folder)) return;
    for (fs::path const& entry : listFolder(folder)) {
        if (!hasDataFileExtension(entry)) continue;
        std::string path = folder + "/" + entry.filename().string();
        std::string payload;
        if (readPayload(path, payload)) read(path, payload);
    }
}

void WizardInfo::removeDuplicates(std::string const& folder) {
    if (!isDirectory(folder)) return;
    std::map<std::string, FileInfo> newest;
    auto remove = [](std::string const& path) {
        diag::info("Duplicate file found. Removing " + PeerText::escaped(path));
        std::error_code ec;
        if (!fs::remove(path, ec)) diag::info("Could not delete " + PeerText::escaped(path));
    };
    for (fs::path const& entry : listFolder(folder)) {
        if (!hasDataFileExtension(entry)) continue;
        std::string base, fields[5];
        if (splitDateFields(entry.stem().string(), base, fields) != 5) continue;
        // Only names that really carry a date compete: "My_Big_Room_Tuning_Alpha_One" does not.
        bool dated = true;
        for (auto const& f : fields) dated = dated && !f.empty() && f[0] >= '0' && f[0] <= '9';
        if (!dated) continue;
        std::tm when{};
        when.tm_year = static_cast<int>(leadingDigits(fields[4])) - 1900;
        when.tm_mon = static_cast<int>(leadingDigits(fields[3])) - 1;
        when.tm_mday = static_cast<int>(leadingDigits(fields[2]));
        when.tm_hour = static_cast<int>(leadingDigits(fields[1]));
        when.tm_min = static_cast<int>(leadingDigits(fields[0]));
        when.tm_isdst = 0;
        time_t time = std::mktime(&when);
        if (time == static_cast<time_t>(-1)) continue;
        std::string path = folder + "/" + entry.filename().string();
        auto it = newest.find(base);
        if (it == newest.end()) {
            newest[base] = FileInfo{path, time};
        } else if (std::difftime(time, it->second.time) > 0) {
            remove(it->second.path);
            it->second = FileInfo{path, time};
        } else {
            remove(path);
        }
    }
}

void WizardInfo::buildCabinetInfo(bool subwoofers, std::map<CabinetInfo, OV4::KivString>& texts,
                                  std::vector<OV4::KivString>& list) {
    list.clear();
    texts.clear();
    for (auto const& tuning : speakerTunings) {
        for (auto const& cabinet : tuning.cabinets) {
            if ((cabinet.type == "Subwoofer") != subwoofers) continue;
            cabinet.createXML(texts[cabinet]);
        }
    }
    for (auto const& entry : texts) list.push_back(entry.second);
}

void WizardInfo::buildMainSpeakerInfo() {
    buildCabinetInfo(false, mainSpeakerTexts, mainSpeakerList);
}

void WizardInfo::buildSubInfo() {
    buildCabinetInfo(true, subTexts, subList);
}

void WizardInfo::buildAmplifierInfo() {
    amplifierList.clear();
    poweredSpeakerList.clear();
    amplifierTexts.clear();
    poweredSpeakerTexts.clear();
    for (auto const& entry : amplifierFiles) {
        auto& texts = entry.first.poweredSpeaker ? poweredSpeakerTexts : amplifierTexts;
        entry.first.createXML(texts[entry.first]);
    }
    for (auto const& entry : amplifierTexts) amplifierList.push_back(entry.second);
    for (auto const& entry : poweredSpeakerTexts) poweredSpeakerList.push_back(entry.second);
}

// ============================================================================================
// Whole loads and queries
// ============================================================================================

void WizardInfo::parseFullSpeakerTuning(SpeakerTuning& tuning, OV4::KivString const& path) {
    const OV4::OV4Exception failure("Speaker file error");
    std::error_code ec;
    if (!fs::exists(fs::path(std::string(path)), ec)) throw failure;
    std::string payload;
    if (!readPayload(path, payload)) throw failure;
    if (!DataFiles::parseFirstElement(payload, "SpeakerTuning",
                                      [&tuning](TiXmlElement const& root) { tuning.parse(root); })) {
        throw failure;
    }
}

void WizardInfo::parseFullAmplifier(AmplifierInfo& info) {
    if (!isDirectory(strAmpXmlFolder)) return;
    auto file = amplifierFiles.find(info);
    if (file == amplifierFiles.end()) return;
    const OV4::OV4Exception failure("Amplifier file error");
    std::error_code ec;
    if (!fs::exists(fs::path(std::string(file->second)), ec)) throw failure;
    std::string payload;
    if (!readPayload(file->second, payload)) throw failure;
    if (!DataFiles::parseFirstElement(payload, "AmplifierData", [this, &info](TiXmlElement const& root) {
            loadedAmplifiers[info].parse(root);
        })) {
        throw failure;
    }
}

unsigned int WizardInfo::getMaxSpeakerInputs(CabinetInfo cabinet) {
    unsigned int most = 0;
    for (auto const& tuning : speakerTunings) {
        if (tuning.brand != cabinet.brand) continue;
        for (auto const& c : tuning.cabinets)
            if (c.type != "Subwoofer" && c.model == cabinet.model && c.inputCount > most) most = c.inputCount;
    }
    return most;
}

void WizardInfo::getAmpSpecs(AmplifierInfo& info, std::vector<OV4::KivString>& names) {
    parseFullAmplifier(info);
    for (auto const& setting : loadedAmplifiers[info].specs)
        names.push_back(setting.sensitivity.empty() ? setting.maxAnalogInput : setting.sensitivity);
}

void WizardInfo::getAmpSpecData(AmplifierInfo& info, OV4::KivString const& name,
                                std::vector<OV4::KivString>& selections) {
    for (auto const& setting : loadedAmplifiers[info].specs) {
        if (setting.sensitivity != name && setting.maxAnalogInput != name) continue;
        for (auto const& data : setting.data) selections.push_back(data.selection);
    }
}

void WizardInfo::getAmpSpecAttributes(AmplifierInfo& info, OV4::KivString const& name, AmpSpecs& out) {
    for (auto const& setting : loadedAmplifiers[info].specs)
        if (setting.sensitivity == name || setting.maxAnalogInput == name) out = setting;
}
