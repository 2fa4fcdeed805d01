// KovWizardGuiHelper: the model of the unit's configuration string (Node\Wizard\LoadedConfigString),
// parsed into audio paths (rows) of ConfigObject entries (columns), with the queries the scene reads
// its crossover, equaliser and mixer settings from, a writer back to text and a few editing calls.
//
// The string is comma-separated tokens:
//   PRESET,<name>,AUDIOPATH,CLASS,<class>,<instance>[,<property>,<value>]...,<earlier instance>,EMPTY,
//   ...,SV,<instance>,<sv name>,<text>,...
// Owned by the main scene; GUI thread only, no locks. Parse errors throw OV4::OV4Exception with the
// fixed "Error parsing config : " texts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/tokenizer.hpp>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"
#include "formats/config/ConfigObject.h"
#include "formats/config/DictEntry.h"
#include "formats/config/RowConfig.h"

class KovWizardGuiHelper {
public:
    using PropertyMap = ConfigObject::PropertyMap;
    using SVValueMap = ConfigObject::SVValueMap;

    // --- Dictionaries (each ends with the entry ("", 0)) ---
    static const DictEntry rowDictionary[];
    static const DictEntry classDictionary[];
    static const DictEntry propertyDictionary[];
    /// The id of the entry whose keyword equals `keyword`, or 0 when none does.
    static int findInDictionary(DictEntry const* dictionary, OV4::KivString const& keyword);
    /// The entry with that id, or the terminating entry (empty keyword) when none has it.
    static DictEntry const* findDictionaryKeyword(DictEntry const* dictionary, int id);

    // --- Construction and reset ---
    KovWizardGuiHelper() = default;
    ~KovWizardGuiHelper() = default;
    KovWizardGuiHelper(KovWizardGuiHelper const&) = delete;
    KovWizardGuiHelper& operator=(KovWizardGuiHelper const&) = delete;
    /// Moving keeps every object where it is, so pointers into the model stay valid.
    KovWizardGuiHelper(KovWizardGuiHelper&&) = default;
    KovWizardGuiHelper& operator=(KovWizardGuiHelper&&) = default;

    /// Removes all rows and the configuration name and puts the parser at rest; the stored
    /// configuration string stays.
    void vClearConfiguration();

    // --- Input ---
    /// The application's entry point. An empty text changes nothing. Otherwise stores the text with
    /// every CR and LF removed and white space trimmed at both ends, then parses it (an empty
    /// result clears the model). Throws OV4::OV4Exception on malformed text.
    void setConfigString(OV4::KivString const& text);
    /// Rebuilds the model from the stored configuration string. Throws OV4::OV4Exception on
    /// malformed text; the model then holds the rows completed before the error.
    void parse();
    /// Reads the configuration string with the stream's string reader and parses it as it is.
    template <class Stream>
    void deserializeConfigString(Stream& stream);

    // --- Queries ---
    /// The first entry, in row then column order, whose instance name is `name` (exact bytes), or
    /// null. An empty name finds the first empty column. Looked up in an index of the names, kept
    /// while parsing and rebuilt after an edit, so a parse that looks up every reference stays
    /// linear.
    ConfigObject* pcFindPoFromName(OV4::KivString const& name);
    /// A copy of the property stored under `name` in `properties`, else a copy of `fallback`.
    static OV4::KivValue getProperty(PropertyMap const& properties, OV4::KivString const& name,
                                   OV4::KivValue const& fallback);
    /// False when row or column is outside the model. An empty column or a reference gives empty
    /// names; an object gives its instance name and class keyword (empty for an unknown id).
    bool queryPO(unsigned row, unsigned column, OV4::KivString& className, OV4::KivString& instanceName);
    /// As above, and replaces `properties` with a copy of the entry's properties.
    bool queryPO(unsigned row, unsigned column, OV4::KivString& className, OV4::KivString& instanceName,
                 PropertyMap& properties);
    /// As above, and replaces `svValues` with a copy of the entry's state-variable texts.
    bool queryPO(unsigned row, unsigned column, OV4::KivString& className, OV4::KivString& instanceName,
                 PropertyMap& properties, SVValueMap& svValues);
    /// The n-th (from 1) object of that class that is not a reference, in row then column order;
    /// null when there are fewer.
    ConfigObject* pcFindPoFromClassID(unsigned short classId, int n);

    // --- Output ---
    /// Replaces `out` with the model written as a configuration string; always true.
    bool getConfigString(OV4::KivString& out) const;
    /// Writes the stored configuration string (not one regenerated from the rows).
    template <class Stream>
    void serializeConfigString(Stream& stream) const;

    // --- Editing ---
    void setConfigurationName(OV4::KivString const& name);
    /// Sets a new object at (row, column), lengthening the model as needed, and a reference without
    /// properties at `column` of each further row its channel count spans. False, with the model
    /// unchanged, for an empty name, a row or column above 100, or a class without a channel count.
    bool addPO(OV4::KivString className, OV4::KivString instanceName, unsigned row, unsigned column,
               PropertyMap const* properties, SVValueMap const* svValues);
    bool addPO(OV4::KivString className, OV4::KivString instanceName, unsigned row, unsigned column);
    bool addPO(OV4::KivString className, OV4::KivString instanceName, unsigned row, unsigned column,
               PropertyMap const* properties);
    bool addPO(OV4::KivString className, OV4::KivString instanceName, unsigned row, unsigned column,
               SVValueMap const* svValues);
    /// Turns every entry named `instanceName` (the object and its references) into an empty column;
    /// true when at least one was replaced.
    bool deletePO(OV4::KivString instanceName);

    // --- Routing ---
    /// The object that feeds `column` of path `row`, with the output it hands out in `output`.
    /// Moves `row` on past sources without a free output; returns the last of those (output -1)
    /// when the rows run out, or null when no source was found.
    ConfigObject* pcGetNextSourceObject(int& row, int column, int& output);
    /// The nearest entry with a class in the object's column of the rows above its row, or null.
    ConfigObject* pcFindPoInEarlierRows(ConfigObject const* object);

    // --- State ---
    std::vector<RowConfig> const& getRows() const { return rows; }
    OV4::KivString const& getConfigurationName() const { return configurationName; }
    /// The configuration string last stored by setConfigString or deserializeConfigString.
    OV4::KivString const& getStoredConfigString() const { return configString; }
    /// The parser's position: -1 and 0 at rest, the position of the failure after a parse error.
    int getCurrentRow() const { return currentRow; }
    int getCurrentColumn() const { return currentColumn; }

private:
    using Tokenizer = boost::tokenizer<boost::char_separator<char>>;

    /// Moves the cursor to the next token; throws when it has already passed the last one.
    void vGetNextToken();
    void parseTokens();
    void parseClassEntry();
    void parseSVHeader();
    void parseSVValues();
    void parseRowEntry();
    ConfigObject* entryAt(unsigned row, unsigned column);
    /// Appends a completed path to `rows` and indexes the names it brings.
    void completeRow(RowConfig&& row);
    void indexRow(size_t row);

    OV4::KivString configString;
    std::vector<RowConfig> rows;
    OV4::KivString configurationName;
    int32_t currentRow = -1;
    int32_t currentColumn = 0;
    ConfigObject* svObject = nullptr;  ///< inside rows; only parse() reads it
    Tokenizer::iterator tokenCursor;
    Tokenizer::iterator tokenEnd;
    OV4::KivString currentToken;
    std::optional<RowConfig> rowUnderConstruction;
    /// Instance name -> (row, column) of its first entry; stale after addPO or deletePO until the
    /// next lookup rebuilds it.
    std::unordered_map<OV4::KivString, std::pair<uint32_t, uint32_t>, std::hash<std::string>> nameIndex;
    bool nameIndexStale = false;
};

template <class Stream>
void KovWizardGuiHelper::deserializeConfigString(Stream& stream) {
    stream.readKivString(configString);
    parse();
}

template <class Stream>
void KovWizardGuiHelper::serializeConfigString(Stream& stream) const {
    stream.writeKivString(configString);
}
