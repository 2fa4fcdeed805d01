// FileSystem: the application's small store of local files, named files inside named folders below
// the writable folder ("Presets", "PresetsTemp").
//
// Every member is static and the store keeps no state but the writable folder, which the
// application sets once at start-up from the framework (tests set a temporary folder). Forming a
// file's place creates its folder when missing, so every operation does. Failures are thrown:
// OV4::OV4Exception with a fixed text, or std::filesystem::filesystem_error from the file-system
// library; both are std::exception. GUI thread only.
#pragma once

#include <regex>
#include <string>
#include <vector>

struct RZ4File;

namespace nsFileSystem {

/// One of the nine characters that file systems reserve: < > : " / \ | ? *
extern const std::regex RESERVED_CHARACTERS;

}  // namespace nsFileSystem

class FileSystem {
public:
    // --- Places ---
    /// Sets the writable folder every place lies below; a missing final "/" is added. Empty when
    /// the user has no home folder: forming a place then throws.
    static void setWritablePath(std::string const& path);
    /// The writable folder, ending in "/".
    static std::string getFilePath();
    /// writable folder + folder + "/" + fileName, creating the folder (and its parents) first.
    static std::string getFilePath(std::string const& fileName, std::string const& folder);
    /// The name with every reserved character removed, everything else kept in place.
    static std::string stripReservedCharacters(std::string const& fileName);

    // --- Whole files ---
    /// Writes the record's `length` bytes as the file (mode 0644), replacing it whole or not at all.
    /// Throws "Filing system error creating file" when it cannot be created and "Filing system error
    /// writing file" when the bytes or the rename fail, the old file untouched then. The name must
    /// already be stripped.
    static void saveFile(std::string const& fileName, RZ4File const& file, std::string const& folder);
    /// Reads the whole file into the record and sets `length` and `remaining` to its size; `cursor`
    /// stays. Throws "Filing system error opening file" when it cannot be opened or read in full,
    /// "Filing system file too big" above RZ4File::CAPACITY bytes (the record then unchanged).
    static void readFile(std::string const& fileName, RZ4File& file, std::string const& folder);

    // --- Entries ---
    /// Removes the file (a missing one is no error); the empty name removes the whole folder.
    static void deleteFile(std::string const& fileName, std::string const& folder);
    /// Renames within one folder; the new name must already be stripped.
    static void renameFile(std::string const& oldName, std::string const& newName, std::string const& folder);
    /// Copies, replacing a destination of the same name; the destination name must be stripped.
    static void copyFile(std::string const& sourceName, std::string const& destinationName,
                         std::string const& sourceFolder, std::string const& destinationFolder);
    /// True when any entry (file, folder, link, other) is at the place; true for the empty name.
    static bool fileExists(std::string const& fileName, std::string const& folder);
    /// Appends the names of the folder's regular files (links followed, listed under their own
    /// names), ordered by comesBefore. Entries whose status cannot be read are skipped.
    static void getFileList(std::vector<std::string>& names, std::string const& folder);
    /// The order in which names are listed, as people sort them: letters without regard to case,
    /// runs of digits by their value ("Live 9" before "Live 10"); names equal by that order by
    /// their bytes. A strict weak order.
    static bool comesBefore(std::string const& a, std::string const& b);
    /// The first free name of the form base + " " + a number of at least two digits. A name that
    /// ends in white space and two digits continues from that number; any other starts at 2.
    static std::string getUniqueFileName(std::string const& fileName, std::string const& folder);
};
