// CCUserDefault: the per-user settings store, keys to text, kept in an XML file.
//
// The file is UserDefault.xml in UserFolders::config(). It is read once when the store is first
// used and rewritten whole on every set (written beside and renamed, so a crash never leaves half a
// file). It can hold a proxy password, so every save leaves the file 0600 and its folder 0700,
// also when an earlier version made them readable by others. Without a home folder nothing is
// saved and the path is empty. Only a regular file of at most kMaxFileSize bytes
// whose XML passes the nesting guard is read; anything else (damaged, too large, too deep, a folder
// or a pipe in its place) is moved aside under a ".bad" name, the store starts empty, and
// takeSetAsideNotice tells the application once. Main thread only.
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

    /// Largest settings file that is read.
    static constexpr size_t kMaxFileSize = 1 << 20;
    /// Reads the text of a settings file into `values`; false (values unspecified) when the text
    /// is not a settings document or fails the nesting guard. Pure.
    static bool readValues(const std::string& text, std::map<std::string, std::string>& values);

    /// The path the unreadable settings file was moved to, once: empty when the file was read (or
    /// there was none), and empty on every later call.
    std::string takeSetAsideNotice();
    /// Once, when a save would fail (an unwritable or read-only home, no home at all): a sentence
    /// with the path and the reason, e.g. "Settings cannot be saved in PATH: Read-only file
    /// system". Empty when saving works, and empty on every later call.
    std::string takeCannotSaveNotice();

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
    /// Moves the unreadable file to the first free name of path.bad, path.bad.1, ...
    void setAside();
    void set(const char* key, const std::string& value);

    std::string m_path;
    std::map<std::string, std::string> m_values;
    std::string m_setAside;
    bool m_cannotSaveTold = false;
};

}  // namespace fw
