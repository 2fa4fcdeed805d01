// CCFileUtils: finds and reads the application's files.
//
// A relative name is looked up under the resource root, in each search path in order, then in
// the root itself; an absolute name is used as it is. The writable folder is
// $XDG_CACHE_HOME/rz4control/ (else ~/.cache/rz4control/). Every member is virtual so tests can
// substitute their own. Main thread only.
#pragma once

#include <cstddef>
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
    /// What readFileUpTo found.
    enum class ReadResult {
        Read,        ///< the whole file is in the output
        Unreadable,  ///< missing, no regular file (a folder, pipe or device), or failing while read
        TooLarge,    ///< more bytes than the cap, at the start or while read; nothing kept
    };
    /// Bytes readFile and getFileData take at most: far more than any font, image or panel.
    static constexpr size_t kLargestFile = 64u * 1024u * 1024u;

    /// The whole file (looked up as above): a new[] buffer the caller delete[]s, its length in
    /// *size; nullptr with *size 0 when it cannot be read or is larger than kLargestFile. mode is
    /// accepted for compatibility.
    virtual unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size);
    /// The whole file as bytes; false when it cannot be read or is larger than kLargestFile.
    virtual bool readFile(const std::string& fileName, std::vector<unsigned char>& out);
    /// The whole file as bytes when it is a regular file of at most maxBytes; reading stops at the
    /// cap, so a file growing while read never fills memory either. For folders a unit or a store
    /// can fill, whose callers know how large a real file there is. `out` is left empty unless the
    /// result is Read; a TooLarge file is reported through CCLog with its name.
    virtual ReadResult readFileUpTo(const std::string& fileName, std::vector<unsigned char>& out,
                                    size_t maxBytes);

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
