/*
 * Holds settings as text in a map and mirrors them to an XML file. The first sharedUserDefault
 * call builds the store and loads the file; getters then read only the map, while each accepted
 * set updates the map and writes everything out through flush. Typed getters parse the text on
 * every call and fall back to the caller's default.
 */
#include "CCUserDefault.h"

#include <sys/stat.h>
#include <tinyxml.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fw {

namespace {

const char* const kRootElement = "userDefaultRoot";
const char* const kEntryElement = "entry";
const char* const kKeyAttribute = "key";
// Values live in an attribute: the parser would condense runs of spaces in element text.
const char* const kValueAttribute = "value";

// A function-local static, so the holder exists before its first use whatever the order of static
// initialisation.
std::unique_ptr<CCUserDefault>& instance() {
    static std::unique_ptr<CCUserDefault> store;
    return store;
}

std::string& filePath() {
    static std::string path;
    return path;
}

std::string configFolder() {
    std::string base;
    // A variable that is set but empty counts as unset, so the next choice is tried; /tmp is the
    // last resort.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = "/tmp";
    }
    return base + "/rz4control";
}

void makeFolders(const std::string& path) {
    // Starts at 1 to skip the leading slash: "/a/b" makes "/a", then "/a/b". Results are ignored
    // because existing folders also report failure; a folder that is really missing shows up when
    // flush opens its file.
    for (size_t pos = 1; pos <= path.size(); ++pos)
        if (pos == path.size() || path[pos] == '/') ::mkdir(path.substr(0, pos).c_str(), 0755);
}

}  // namespace

CCUserDefault* CCUserDefault::sharedUserDefault() {
    if (!instance()) instance().reset(new CCUserDefault());
    return instance().get();
}

// Pointers obtained earlier from sharedUserDefault dangle after this call.
void CCUserDefault::purgeSharedUserDefault() {
    instance().reset();
}

// Recomputes the path from the environment on each call and overwrites the same string, so an
// earlier returned reference changes too. The store keeps its own copy in m_path.
const std::string& CCUserDefault::getXMLFilePath() {
    filePath() = configFolder() + "/UserDefault.xml";
    return filePath();
}

CCUserDefault::CCUserDefault() : m_path(getXMLFilePath()) {
    load();
}

void CCUserDefault::load() {
    FILE* file = std::fopen(m_path.c_str(), "rb");
    if (!file) return;  // no settings yet
    TiXmlDocument doc;
    bool ok = doc.LoadFile(file);
    std::fclose(file);
    const TiXmlElement* root = ok ? doc.RootElement() : nullptr;
    if (!root || std::string(root->Value()) != kRootElement) {
        // Damaged: start empty and replace the file so the damage does not persist.
        m_values.clear();
        flush();
        return;
    }
    for (const TiXmlElement* e = root->FirstChildElement(kEntryElement); e;
         e = e->NextSiblingElement(kEntryElement)) {
        const char* key = e->Attribute(kKeyAttribute);
        if (!key) continue;
        const char* value = e->Attribute(kValueAttribute);
        // An entry without a value reads as empty text, and a repeated key keeps its last value.
        m_values[key] = value ? value : "";
    }
}

// --- Values ---

bool CCUserDefault::getBoolForKey(const char* key, bool defaultValue) {
    auto it = m_values.find(key ? key : "");
    if (it == m_values.end()) return defaultValue;
    if (it->second == "true") return true;
    if (it->second == "false") return false;
    return defaultValue;
}

std::string CCUserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    auto it = m_values.find(key ? key : "");
    return it == m_values.end() ? defaultValue : it->second;
}

int CCUserDefault::getIntegerForKey(const char* key, int defaultValue) {
    auto it = m_values.find(key ? key : "");
    if (it == m_values.end()) return defaultValue;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale error must be
    // reset first.
    errno = 0;
    long v = std::strtol(it->second.c_str(), &end, 10);
    // The whole text must be a number that fits an int: "12" gives 12, while "12x", "" and
    // "3000000000" give the default.
    if (errno != 0 || end == it->second.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return defaultValue;
    return int(v);
}

void CCUserDefault::setBoolForKey(const char* key, bool value) {
    set(key, value ? "true" : "false");
}

void CCUserDefault::setStringForKey(const char* key, const std::string& value) {
    set(key, value);
}

void CCUserDefault::setIntegerForKey(const char* key, int value) {
    set(key, std::to_string(value));
}

// A null or empty key is ignored. The result of flush is dropped, so after a failed write the new
// value still holds in memory.
void CCUserDefault::set(const char* key, const std::string& value) {
    if (!key || !*key) return;
    m_values[key] = value;
    flush();
}

bool CCUserDefault::flush() {
    TiXmlDocument doc;
    // The document takes ownership of linked nodes, so the raw new calls here need no delete.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement(kRootElement);
    doc.LinkEndChild(root);
    for (const auto& [key, value] : m_values) {
        auto* e = new TiXmlElement(kEntryElement);
        e->SetAttribute(kKeyAttribute, key);
        e->SetAttribute(kValueAttribute, value);
        root->LinkEndChild(e);
    }
    makeFolders(m_path.substr(0, m_path.rfind('/')));
    // Placed in the same folder because rename cannot move a file across file systems.
    const std::string temp = m_path + ".new";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    bool ok = doc.SaveFile(file);
    // Buffered data may reach the disk only at close, so a failing fclose counts as a failed
    // write; it is called even when SaveFile failed.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), m_path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace fw
