// CCFileUtils: finds and reads the application's files.
//
// A relative name is looked up under the resource root, in each search path in order, then in
// the root itself; an absolute name is used as it is. The writable folder is
// $XDG_CACHE_HOME/rz4control/ (else ~/.cache/rz4control/). Every member is virtual so tests can
// substitute their own. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace fw {

class CCFileUtils {
public:
    virtual ~CCFileUtils() = default;

    static CCFileUtils* sharedFileUtils();
    /// Replaces the shared instance (the old one is deleted); nullptr restores a default one.
    static void setSharedFileUtils(CCFileUtils* utils);
    static void purgeFileUtils();

    // --- Lookup ---
    /// Folder that search paths are relative to; "" is the working directory.
    virtual void setResourceRootPath(const std::string& root);
    virtual void setSearchPaths(const std::vector<std::string>& paths) { m_searchPaths = paths; }
    virtual const std::vector<std::string>& getSearchPaths() const { return m_searchPaths; }
    /// The path of the first existing match; the name unchanged when nothing matches.
    virtual std::string fullPathForFilename(const char* fileName);
    virtual bool isFileExist(const std::string& path);
    virtual bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

    // --- Reading ---
    /// The whole file (looked up as above): a new[] buffer the caller delete[]s, its length in
    /// *size; nullptr with *size 0 when it cannot be read. mode is accepted for compatibility.
    virtual unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size);
    /// The whole file as bytes; false when it cannot be read.
    virtual bool readFile(const std::string& fileName, std::vector<unsigned char>& out);

    // --- Writing ---
    /// The writable folder with a trailing "/", created when missing.
    virtual std::string getWritablePath();

protected:
    CCFileUtils() = default;

private:
    std::string m_root;
    std::vector<std::string> m_searchPaths;
};

}  // namespace fw
