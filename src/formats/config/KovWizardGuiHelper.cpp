// Index:
//   Dictionaries
//   Construction and reset
//   Input: cleaning and the parser
//   Queries
//   Output
//   Editing
//   Routing
#include "formats/config/KovWizardGuiHelper.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/OV4Exception.h"

namespace {

// The ids start at 1 because a lookup returns 0 for an unknown token; parseTokens sends that 0 to
// its default branch.
enum RowKeyword { kPreset = 1, kAudioPath = 2, kClass = 3, kSV = 4 };

// Classes whose channel count is their own NumChans property when added by addPO.
constexpr int kNumChansClasses[] = {1700, 1701, 1702, 1704, 1705, 1712, 1722, 1723, 1724};
// addPO refuses ids outside this range, so OrbitlineSignalGenerator (1725) can be parsed but not
// added, and the 0 of a failed lookup is refused by the same test.
constexpr int kFirstAddableClass = 1700;
constexpr int kLastAddableClass = 1724;
// The highest index addPO accepts for its own row and column. The references it adds may lie
// lower: six channels at row 100 reach row 105.
constexpr unsigned kMaxAddRowOrColumn = 100;

const char kWhiteSpace[] = " \t\n\v\f\r";
const char kDefaultConfigName[] = "Name of Config";

OV4::OV4Exception parseError(std::string const& what) {
    return OV4::OV4Exception("Error parsing config : " + what + "\n");
}

// Text of nothing but white space gives an empty string; spaces inside the text are kept.
OV4::KivString trimmed(std::string const& text) {
    auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) return OV4::KivString();
    auto last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

// A keyword lookup never sees an empty token: the terminating entry would match it.
int lookUp(DictEntry const* dictionary, OV4::KivString const& token) {
    return token.empty() ? 0 : KovWizardGuiHelper::findInDictionary(dictionary, token);
}

// Ignores ASCII case, unlike the dictionary lookups: "Empty" and "EMPTY" both count.
bool isEmptyKeyword(OV4::KivString const& token) {
    static const char kEmpty[] = "empty";
    if (token.size() != 5) return false;
    for (size_t i = 0; i < 5; ++i) {
        char c = token[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kEmpty[i]) return false;
    }
    return true;
}

// Decimal text to a byte: the leading number (0 when there is none), clamped to the range of long
// when it overflows, then its low 8 bits (300 gives 44, -1 gives 255).
unsigned char propertyByte(OV4::KivString const& text) {
    long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<unsigned char>(static_cast<unsigned long>(value) & 0xFFu);
}

unsigned char byteProperty(ConfigObject::PropertyMap const& properties, char const* name,
                           unsigned char fallback) {
    return KovWizardGuiHelper::getProperty(properties, name, fallback).get<unsigned char>();
}

// How far the routing search skips past a source whose outputs are all taken.
int outputCountForStep(ConfigObject const& object) {
    auto const& p = object.properties;
    if (object.classId == ConfigObject::kCrossoverClassId) {
        return byteProperty(p, "NumSlots", 2) * byteProperty(p, "NumBands", 3) +
               byteProperty(p, "MonoSub", 0);
    }
    // Without NumChans the step is one path, although getNextAvailableOutput then counts no
    // outputs at all.
    return byteProperty(p, "NumChans", 1);
}

}  // namespace

// === Dictionaries =================================================================================

const DictEntry KovWizardGuiHelper::rowDictionary[] = {
    {"PRESET", kPreset}, {"AUDIOPATH", kAudioPath}, {"CLASS", kClass}, {"SV", kSV}, {"", 0},
};

// Read in both directions: the parser and addPO turn a keyword into its id, queryPO and
// getConfigString turn the id back. Ids must therefore stay unique, and the empty entry must stay
// last because it ends both searches.
const DictEntry KovWizardGuiHelper::classDictionary[] = {
    {"OrbitlineRTA", 1708},
    {"kovOrbitlineRZ4InputMeters", 1720},
    {"OrbitlineGEQ", 1700},
    {"OrbitlineZRN", 1722},
    {"OrbitlineSubHarmonicSynth", 1723},
    {"OrbitlineCompressor", 1701},
    {"OrbitlineDelay", 1704},
    {"OrbitlineCrossover", 1706},
    {"OrbitlinePEQ", 1705},
    {"OrbitlineRZ4AutoEQPEQ", 1712},
    {"OrbitlineLimiter", 1702},
    {"kovOrbitlineRZ4OutputGains", 1711},
    {"kovOrbitlineRZ4OutputMeters", 1721},
    {"OrbitlineWire", 1724},
    {"OrbitlineMixer", 1707},
    {"OrbitlineAutoEQ", 1713},
    {"OrbitlineLevelAssist", 1714},
    {"OrbitlineSignalGenerator", 1725},
    {"", 0},
};

// The parser only asks whether a token is one of these keywords; a property is then stored under
// its keyword, not under the id.
const DictEntry KovWizardGuiHelper::propertyDictionary[] = {
    {"NumChans", 1},  {"NumSlots", 2},   {"NumBands", 3}, {"PEQType", 4}, {"MonoSub", 5},
    {"NumInputs", 6}, {"NumOutputs", 7}, {"MaxDelay", 8}, {"", 0},
};

int KovWizardGuiHelper::findInDictionary(DictEntry const* dictionary, OV4::KivString const& keyword) {
    for (DictEntry const* entry = dictionary; !entry->keyword.empty(); ++entry) {
        if (entry->keyword == keyword) return entry->id;
    }
    return 0;
}

// Gives the terminating entry for an unknown id, not null, so callers can read its keyword without
// a check and find it empty.
DictEntry const* KovWizardGuiHelper::findDictionaryKeyword(DictEntry const* dictionary, int id) {
    DictEntry const* entry = dictionary;
    while (!entry->keyword.empty() && entry->id != id) ++entry;
    return entry;
}

// === Construction and reset =======================================================================

void KovWizardGuiHelper::vClearConfiguration() {
    rows.clear();
    nameIndex.clear();
    nameIndexStale = false;
    configurationName.clear();
    // An AUDIOPATH adds one before its entries are read, so the first path becomes row 0.
    currentRow = -1;
    currentColumn = 0;
    // It pointed into rows, which has just been emptied.
    svObject = nullptr;
    rowUnderConstruction.reset();
}

// === Input: cleaning and the parser ===============================================================

void KovWizardGuiHelper::setConfigString(OV4::KivString const& text) {
    // An empty text leaves the present configuration as it is, rather than clearing it.
    if (text.empty()) return;
    OV4::KivString cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        // Line ends are dropped and not replaced by a space, so a word split over two lines is
        // joined again.
        if (c != '\r' && c != '\n') cleaned += c;
    }
    configString = trimmed(cleaned);
    parse();
}

void KovWizardGuiHelper::parse() {
    vClearConfiguration();
    // This separator yields no token for an empty field, so "a,,b" gives two tokens and a final
    // comma adds none. The iterators read configString itself, which must not change until the
    // parse ends.
    Tokenizer tokens(configString, boost::char_separator<char>(","));
    tokenCursor = tokens.begin();
    tokenEnd = tokens.end();
    currentToken.clear();
    try {
        parseTokens();
    } catch (...) {
        // The rows completed before the error stay; the one being built is dropped.
        rowUnderConstruction.reset();
        throw;
    }
    // The last path has no following AUDIOPATH or SV to complete it, so that is done here; after
    // an SV section there is none left open.
    if (rowUnderConstruction) completeRow(std::move(*rowUnderConstruction));
    rowUnderConstruction.reset();
    currentRow = -1;
    currentColumn = 0;
}

// Each branch leaves the cursor on the first token it has not used. For example,
// "PRESET,A,AUDIOPATH,CLASS,OrbitlineGEQ,EQ1,NumChans,2,AUDIOPATH,EQ1" gives row 0 the object EQ1
// with NumChans 2, and row 1 a reference to it, because row 0 is complete and indexed by the time
// the second EQ1 is read.
void KovWizardGuiHelper::parseTokens() {
    while (tokenCursor != tokenEnd) {
        currentToken = trimmed(*tokenCursor);
        // Once an "SV" section has begun, every token but "SV" is a state-variable name or value.
        int keyword = svObject ? (currentToken == "SV" ? kSV : 0) : lookUp(rowDictionary, currentToken);
        switch (keyword) {
            case kPreset:
                vGetNextToken();
                // The token after PRESET becomes the name whatever it says, even when it is a
                // keyword.
                configurationName = currentToken;
                vGetNextToken();
                break;
            case kAudioPath:
                ++currentRow;
                currentColumn = 0;
                // The finished path must enter rows before the next one is read, or its names
                // could not be referenced there. A path without entries is added too, which keeps
                // currentRow equal to the index in rows.
                if (rowUnderConstruction) completeRow(std::move(*rowUnderConstruction));
                rowUnderConstruction.emplace();
                vGetNextToken();
                break;
            case kClass:
                parseClassEntry();
                break;
            case kSV:
                parseSVHeader();
                break;
            default:
                if (svObject) {
                    parseSVValues();
                } else {
                    parseRowEntry();
                }
                break;
        }
    }
}

// Stepping onto the end is allowed and gives an empty token; only a further step throws. A text
// may thus finish right after a complete entry, while a caller that needs one more token fails.
void KovWizardGuiHelper::vGetNextToken() {
    if (tokenCursor == tokenEnd) throw parseError("unexpected end of config string.");
    ++tokenCursor;
    currentToken = tokenCursor != tokenEnd ? trimmed(*tokenCursor) : OV4::KivString();
}

void KovWizardGuiHelper::parseClassEntry() {
    if (!rowUnderConstruction) throw parseError("Misplaced AUDIOPATH definition");
    vGetNextToken();
    // The step above may have landed on the end without throwing; this keeps a missing class name
    // from being reported as an unrecognised class.
    if (tokenCursor == tokenEnd) throw parseError("unexpected end of config string.");
    int classId = lookUp(classDictionary, currentToken);
    if (classId == 0) {
        throw parseError("Unrecognised class at audio path " + std::to_string(currentRow + 1) + ", near " +
                         currentToken);
    }
    ConfigObject object;
    object.row = currentRow;
    object.column = static_cast<uint32_t>(currentColumn);
    vGetNextToken();
    object.instanceName = currentToken;
    object.classId = static_cast<uint16_t>(classId);
    // When the text ended before the instance name, the cursor is already at the end and this call
    // throws, so no nameless object is stored.
    vGetNextToken();
    while (tokenCursor != tokenEnd && lookUp(propertyDictionary, currentToken) != 0) {
        OV4::KivString name = currentToken;
        vGetNextToken();
        // A repeated property keeps its last value. If the value is missing at the end of the
        // text, a 0 is stored for a moment, but the next step throws and the whole path is
        // dropped.
        object.properties.insert_or_assign(name, OV4::KivValue(propertyByte(currentToken)));
        vGetNextToken();
    }
    // The token that ended the property list begins the next entry; the main loop reads it again.
    rowUnderConstruction->push_back(std::move(object));
    ++currentColumn;
}

void KovWizardGuiHelper::parseSVHeader() {
    ++currentRow;
    currentColumn = 0;
    // The path still open is completed first, so that the SV section can name an object defined in
    // it.
    if (rowUnderConstruction) completeRow(std::move(*rowUnderConstruction));
    rowUnderConstruction.reset();
    vGetNextToken();
    // No row is added from here on, so the pointer into rows stays valid for the rest of the parse.
    svObject = pcFindPoFromName(currentToken);
    if (!svObject) {
        throw parseError("Unrecognised P.O. instance name '" + currentToken + "', after SV command.");
    }
    vGetNextToken();
}

// Takes tokens in pairs, name then value, up to the next "SV" or the end. Words such as CLASS are
// plain text here, but "SV" cannot be a value. A repeated name keeps its last value.
void KovWizardGuiHelper::parseSVValues() {
    while (tokenCursor != tokenEnd && currentToken != "SV") {
        OV4::KivString name = currentToken;
        vGetNextToken();
        if (currentToken == "SV") throw parseError("SV '" + name + "' has missing value.");
        svObject->svValues.insert_or_assign(name, currentToken);
        vGetNextToken();
    }
}

// A name already defined wins over the word "empty", since the lookup comes first. An empty token
// skips the lookup because empty columns are indexed under the empty name; it then ends in the
// error below.
void KovWizardGuiHelper::parseRowEntry() {
    if (!rowUnderConstruction) throw parseError("Misplaced AUDIOPATH definition");
    // rows holds only completed paths, so a name defined earlier in this path is no reference.
    ConfigObject* defining = currentToken.empty() ? nullptr : pcFindPoFromName(currentToken);
    ConfigObject entry;
    if (defining) {
        // The clone also takes the row and column of the defining entry, so those fields tell
        // where the object began and not where this reference stands.
        entry.vClone(*defining);
        entry.isReference = true;
    } else if (isEmptyKeyword(currentToken)) {
        // An empty column records its own position, from which pcFindPoInEarlierRows later
        // searches upwards.
        entry.row = currentRow;
        entry.column = static_cast<uint32_t>(currentColumn);
    } else {
        throw parseError("Unrecognised start of row, at audio path " + std::to_string(currentRow + 1) +
                         ", near " + currentToken);
    }
    rowUnderConstruction->push_back(std::move(entry));
    ++currentColumn;
    vGetNextToken();
}

// === Queries ======================================================================================

ConfigObject* KovWizardGuiHelper::pcFindPoFromName(OV4::KivString const& name) {
    // Edits only mark the index stale; the first lookup after them rebuilds it in full. The
    // pointer returned leads into rows, so it must not be kept across a call that adds rows or
    // entries.
    if (nameIndexStale) {
        nameIndex.clear();
        for (size_t row = 0; row < rows.size(); ++row) indexRow(row);
        nameIndexStale = false;
    }
    auto found = nameIndex.find(name);
    if (found == nameIndex.end()) return nullptr;
    return &rows[found->second.first][found->second.second];
}

void KovWizardGuiHelper::completeRow(RowConfig&& row) {
    rows.push_back(std::move(row));
    // A stale index is left alone, as the next lookup rebuilds it with this row included.
    if (!nameIndexStale) indexRow(rows.size() - 1);
}

void KovWizardGuiHelper::indexRow(size_t row) {
    // emplace keeps an earlier entry: the first in row then column order wins, as a scan would find.
    RowConfig const& path = rows[row];
    for (size_t column = 0; column < path.size(); ++column) {
        nameIndex.emplace(path[column].instanceName,
                          std::make_pair(static_cast<uint32_t>(row), static_cast<uint32_t>(column)));
    }
}

OV4::KivValue KovWizardGuiHelper::getProperty(PropertyMap const& properties, OV4::KivString const& name,
                                            OV4::KivValue const& fallback) {
    auto it = properties.find(name);
    return it != properties.end() ? it->second : fallback;
}

ConfigObject* KovWizardGuiHelper::entryAt(unsigned row, unsigned column) {
    // Paths may differ in length, so the column is checked against its own path.
    if (row >= rows.size() || column >= rows[row].size()) return nullptr;
    return &rows[row][column];
}

bool KovWizardGuiHelper::queryPO(unsigned row, unsigned column, OV4::KivString& className,
                                 OV4::KivString& instanceName) {
    ConfigObject const* entry = entryAt(row, column);
    if (!entry) return false;
    // An empty column and a reference both answer true with two empty strings; false means only
    // that the position lies outside the rows.
    if (entry->classId == 0 || entry->isReference) {
        className.clear();
        instanceName.clear();
    } else {
        instanceName = entry->instanceName;
        className = findDictionaryKeyword(classDictionary, entry->classId)->keyword;
    }
    return true;
}

bool KovWizardGuiHelper::queryPO(unsigned row, unsigned column, OV4::KivString& className,
                                 OV4::KivString& instanceName, PropertyMap& properties) {
    if (!queryPO(row, column, className, instanceName)) return false;
    // The shorter form has already checked the position, so the indexing is within range. A
    // reference gives properties as well: the parser clones them from the defining object, whereas
    // addPO leaves its references without any.
    properties = rows[row][column].properties;
    return true;
}

bool KovWizardGuiHelper::queryPO(unsigned row, unsigned column, OV4::KivString& className,
                                 OV4::KivString& instanceName, PropertyMap& properties,
                                 SVValueMap& svValues) {
    if (!queryPO(row, column, className, instanceName, properties)) return false;
    svValues = rows[row][column].svValues;
    return true;
}

ConfigObject* KovWizardGuiHelper::pcFindPoFromClassID(unsigned short classId, int n) {
    int seen = 0;
    for (RowConfig& path : rows) {
        for (ConfigObject& entry : path) {
            // n counts from 1, and references are not counted, so a six-channel object counts
            // once. With n at 0 or below, or above the number of matches, the result is null.
            if (entry.classId == classId && !entry.isReference && ++seen == n) return &entry;
        }
    }
    return nullptr;
}

// === Output =======================================================================================

bool KovWizardGuiHelper::getConfigString(OV4::KivString& out) const {
    out = "PRESET,";
    // The parser drops empty fields, so an empty name is written as a placeholder it reads back.
    out += configurationName.empty() ? OV4::KivString(kDefaultConfigName) : configurationName;
    out += ",";
    for (RowConfig const& path : rows) {
        if (path.empty()) continue;
        out += "AUDIOPATH,";
        for (ConfigObject const& entry : path) {
            if (entry.classId == 0) {
                out += "EMPTY,";
            } else if (entry.isReference) {
                // The bare name is enough, because the parser finds the object in an earlier path;
                // the order of the rows must therefore be kept.
                out += entry.instanceName + ",";
            } else {
                OV4::KivString const& keyword =
                    findDictionaryKeyword(classDictionary, entry.classId)->keyword;
                if (!keyword.empty()) out += "CLASS," + keyword + ",";
                out += entry.instanceName + ",";
                // The map gives the properties in name order, whatever order they were set in. The
                // value is written as a decimal number, which propertyByte reads back to the same
                // byte.
                for (auto const& [name, value] : entry.properties) {
                    out += name + "," + std::to_string(value.get<unsigned char>()) + ",";
                }
            }
        }
    }
    // The SV sections must follow all the paths, because the parser reads no more path keywords
    // once the first one has begun.
    for (RowConfig const& path : rows) {
        for (ConfigObject const& entry : path) {
            // References from addPO carry a copy of the state variables; without this test their
            // section would be written once per channel.
            if (entry.classId == 0 || entry.isReference || entry.svValues.empty()) continue;
            out += "SV," + entry.instanceName + ",";
            for (auto const& [name, text] : entry.svValues) out += name + "," + text + ",";
        }
    }
    return true;
}

// === Editing ======================================================================================

void KovWizardGuiHelper::setConfigurationName(OV4::KivString const& name) {
    configurationName = name;
}

bool KovWizardGuiHelper::addPO(OV4::KivString className, OV4::KivString instanceName, unsigned row,
                               unsigned column, PropertyMap const* properties, SVValueMap const* svValues) {
    // Every refusal comes before rows is changed, so a false result leaves the configuration as it
    // was. A count property that is not a UByte throws at the same stage.
    if (className.empty() || instanceName.empty()) return false;
    if (row > kMaxAddRowOrColumn || column > kMaxAddRowOrColumn) return false;
    int classId = findInDictionary(classDictionary, className);
    if (classId < kFirstAddableClass || classId > kLastAddableClass) return false;

    int channels;
    if (std::find(std::begin(kNumChansClasses), std::end(kNumChansClasses), classId) !=
        std::end(kNumChansClasses)) {
        channels = properties ? byteProperty(*properties, "NumChans", 0) : 0;
    } else if (classId == ConfigObject::kCrossoverClassId) {
        // For example, 2 slots, 3 bands and a mono sub of 1 give 2 * 3 + 1 = 7 channels: the
        // object itself and six references. Missing counts are 0 here, and a total of 0 still
        // places the object in its own row.
        channels = properties
                       ? byteProperty(*properties, "NumSlots", 0) * byteProperty(*properties, "NumBands", 0) +
                             byteProperty(*properties, "MonoSub", 0)
                       : 0;
    } else if (classId == 1708) {  // the analyser, input meters, output gains and meters have fixed counts
        channels = 1;
    } else if (classId == 1720) {
        channels = 2;
    } else if (classId == 1711 || classId == 1721) {
        channels = 6;
    } else {
        // OrbitlineMixer, OrbitlineAutoEQ and OrbitlineLevelAssist end here: their ids lie in the
        // range, but no channel count is known for them.
        return false;
    }

    ConfigObject object;
    object.instanceName = instanceName;
    object.classId = static_cast<uint16_t>(classId);
    if (properties) object.properties = *properties;
    if (svValues) object.svValues = *svValues;
    object.row = static_cast<int32_t>(row);
    object.column = column;
    // Set before rows changes, so that an exception halfway cannot leave the old index in use.
    nameIndexStale = true;
    if (rows.size() < row + 1u) rows.resize(row + 1u);
    rows[row].setPO(column, object);

    // A multi-channel object continues in the paths below it as references.
    object.isReference = true;
    object.properties.clear();
    // Six channels at row 2 put references in rows 3 to 7, in the same column. They keep the row
    // of the defining object, and missing paths are created on the way.
    for (int i = 1; i < channels; ++i) {
        size_t target = row + static_cast<size_t>(i);
        if (rows.size() < target + 1) rows.resize(target + 1);
        rows[target].setPO(column, object);
    }
    return true;
}

bool KovWizardGuiHelper::addPO(OV4::KivString className, OV4::KivString instanceName, unsigned row,
                               unsigned column) {
    return addPO(std::move(className), std::move(instanceName), row, column, nullptr, nullptr);
}

bool KovWizardGuiHelper::addPO(OV4::KivString className, OV4::KivString instanceName, unsigned row,
                               unsigned column, PropertyMap const* properties) {
    return addPO(std::move(className), std::move(instanceName), row, column, properties, nullptr);
}

bool KovWizardGuiHelper::addPO(OV4::KivString className, OV4::KivString instanceName, unsigned row,
                               unsigned column, SVValueMap const* svValues) {
    return addPO(std::move(className), std::move(instanceName), row, column, nullptr, svValues);
}

bool KovWizardGuiHelper::deletePO(OV4::KivString instanceName) {
    bool replaced = false;
    for (RowConfig& path : rows) {
        for (ConfigObject& entry : path) {
            if (entry.instanceName == instanceName) {
                // The entry is blanked and not erased, so the entries to its right keep their
                // columns. References bear the same name and are blanked with the object.
                entry = ConfigObject();
                replaced = true;
                nameIndexStale = true;
            }
        }
    }
    return replaced;
}

// === Routing ======================================================================================

ConfigObject* KovWizardGuiHelper::pcGetNextSourceObject(int& row, int column, int& output) {
    // Looks for a source in the column to the left, starting at `row` and moving down. `row` is
    // left at the path where the source was found, so the next call can go on from there. For a
    // two-channel source in rows 0 and 1, calls with row 0 give output 0, then 1; a third finds it
    // exhausted and moves on to row 2.
    output = -1;
    int step = 1;
    ConfigObject* exhausted = nullptr;
    while (row >= 0 && static_cast<size_t>(row) < rows.size()) {
        RowConfig& path = rows[static_cast<size_t>(row)];
        ConfigObject* source = nullptr;
        // Column 0 has nothing to its left, so the search runs through the rows without finding a
        // source.
        if (column >= 1 && static_cast<size_t>(column - 1) < path.size()) {
            ConfigObject& entry = path[static_cast<size_t>(column - 1)];
            source = entry.classId == 0 && !entry.isReference ? pcFindPoInEarlierRows(&entry) : &entry;
            // Outputs belong to the defining object; a reference only continues it in another path.
            if (source && source->isReference) source = pcFindPoFromName(source->instanceName);
        }
        if (!source) {
            // The step is 1 until a source has been found exhausted, and that source's output
            // count afterwards.
            row += step;
            continue;
        }
        // This uses up the output in the defining object, so asking again gives a different one.
        output = source->getNextAvailableOutput();
        if (output != -1) return source;
        exhausted = source;
        // An object with no outputs would otherwise hold the search on this path for ever.
        step = std::max(1, outputCountForStep(*source));
        row += step;
    }
    // With output at -1, an object means that sources were found but all were taken, and null that
    // there was none; `row` then lies past the last path.
    return exhausted;
}

ConfigObject* KovWizardGuiHelper::pcFindPoInEarlierRows(ConfigObject const* object) {
    if (!object) return nullptr;
    // Starts in the path above the object's own recorded row: from row 3 it tries 2, 1 and 0, and
    // from row 0 none. The minimum keeps the start inside rows when the recorded row is larger.
    int last = std::min<int>(object->row, static_cast<int>(rows.size())) - 1;
    for (int r = last; r >= 0; --r) {
        RowConfig& path = rows[static_cast<size_t>(r)];
        // Paths too short to have this column are passed over. The nearest entry found may itself
        // be a reference, which the caller resolves to its defining object.
        if (object->column < path.size() && path[object->column].classId != 0) return &path[object->column];
    }
    return nullptr;
}
