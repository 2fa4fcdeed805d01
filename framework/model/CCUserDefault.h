// CCUserDefault: the per-user settings store, keys to text, kept in an XML file.
//
// The file is $XDG_CONFIG_HOME/rz4control/UserDefault.xml (else ~/.config/rz4control/). It is
// read once when the store is first used and rewritten whole on every set (written beside and
// renamed, so a crash never leaves half a file). A damaged file reads as empty and is rewritten.
// Main thread only.
#pragma once

#include <map>
#include <string>

namespace fw {

class CCUserDefault {
public:
    static CCUserDefault* sharedUserDefault();
    /// Drops the shared store; the next sharedUserDefault() reads the file again (from the
    /// location the environment names then).
    static void purgeSharedUserDefault();
    static const std::string& getXMLFilePath();

    // --- Values ---
    /// The stored value ("true"/"false"), or defaultValue when the key is absent or not a bool.
    bool getBoolForKey(const char* key, bool defaultValue = false);
    std::string getStringForKey(const char* key, const std::string& defaultValue = std::string());
    int getIntegerForKey(const char* key, int defaultValue = 0);
    void setBoolForKey(const char* key, bool value);
    void setStringForKey(const char* key, const std::string& value);
    void setIntegerForKey(const char* key, int value);

    /// Writes the store to its file; false when that failed.
    bool flush();

private:
    CCUserDefault();
    void load();
    void set(const char* key, const std::string& value);

    std::string m_path;
    std::map<std::string, std::string> m_values;
};

}  // namespace fw
