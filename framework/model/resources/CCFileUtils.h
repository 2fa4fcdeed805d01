// CCFileUtils: finds and reads the application's files.
//
// A relative name is looked up under the resource root, in each search path in order, then in
// the root itself; an absolute name is used as it is. The writable folder, for the user's own files,
// is UserFolders::data(); what can be fetched again goes to the cache folder, UserFolders::cache().
// Earlier versions kept the user's files in the cache folder, where cleaners delete them;
// moveUserFilesOutOfCache brings them over. Every member is virtual so tests can substitute their
// own. Main thread only.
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
    /// The folder of the user's own files (presets, data files) with a trailing "/", created (0700)
    /// when missing; empty when the user has no home folder.
    virtual std::string getWritablePath();
    /// The folder of files that can be fetched again (the update list, a firmware image) with a
    /// trailing "/", created (0700) when missing; empty when the user has no home folder.
    virtual std::string getCachePath();
    /// Moves the folders found in the cache folder (the user's files, as earlier versions kept them)
    /// into the writable folder, merging into folders of the same name. Nothing is overwritten: an
    /// entry whose name is taken stays where it was, as does every plain file at the top (a
    /// download that can be fetched again). Logs what stays behind; returns the number of files
    /// moved. Once moved, nothing is left to move, so later starts change nothing.
    virtual int moveUserFilesOutOfCache();

protected:
    CCFileUtils() = default;

private:
    std::string m_root;
    std::vector<std::string> m_searchPaths;
};

}  // namespace fw
