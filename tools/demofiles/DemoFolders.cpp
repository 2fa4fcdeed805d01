/*
 * Builds two folder trees from plain sources by deleting the old trees, writing the presets,
 * copying the unit and store sources, and listing the containers. During the copy, XML files whose
 * direct parent folder is a data folder are turned into .zmt containers, and other files are
 * copied as they are. The manifests come last because they are made from the .zmt files the copy
 * has left in the store. Problems are thrown as exceptions, so a failed run can leave the trees
 * half built.
 */
#include "tools/demofiles/DemoFolders.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "formats/datafiles/DataFileNames.h"
#include "formats/datafiles/WizardInfo.h"
#include "formats/presets/PresetFile.h"

namespace demofiles {

namespace fs = std::filesystem;

namespace {

// The folders whose XML sources are data files, on the unit and in the store.
const std::set<std::string> kDataFolders = {"SpeakerTunings", "AmplifierData", "vexo-speaker-tunings",
                                            "vexo-amplifier-data"};
// The subset of the data folders that also gets a manifest; the names are looked up directly below
// the store root.
const std::set<std::string> kStoreContainers = {"vexo-speaker-tunings", "vexo-amplifier-data"};

// Turns each "N Name" line into a file, so "7 Warm Room" becomes Preset_7.preset with the name
// "Warm Room". Slots run from 1 to 100, and a later line for the same slot writes to the same
// file.
void writePresets(fs::path const& list, fs::path const& folder) {
    std::ifstream in(list);
    if (!in) throw std::runtime_error("cannot read " + list.string());
    fs::create_directories(folder);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Cuts the line at the first '#', so a name cannot contain that character.
        line.erase(std::find(line.begin(), line.end(), '#'), line.end());
        std::istringstream words(line);
        int slot = 0;
        std::string name;
        // Blank and comment-only lines end here, as does a line that does not start with a number.
        if (!(words >> slot)) continue;
        std::getline(words >> std::ws, name);
        if (slot < 1 || slot > 100 || name.empty())
            throw std::runtime_error(list.string() + ": line " + std::to_string(number) +
                                     " is no slot and name");
        fs::path file = folder / ("Preset_" + std::to_string(slot) + ".preset");
        // Writing the name into a file that does not exist yet makes a fresh preset of that name.
        PresetFile::renamePreset((folder / ".none").string(), name, file.string());
    }
}

/// Copies `from` into `to`, turning the XML sources of data-file folders into containers.
void copyTree(fs::path const& from, fs::path const& to) {
    // A source without this folder is accepted and adds nothing.
    if (!fs::is_directory(from)) return;
    for (auto const& entry : fs::recursive_directory_iterator(from)) {
        fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory()) {
            fs::create_directories(target);
            continue;
        }
        fs::create_directories(target.parent_path());
        // Only the direct parent counts: an XML file one level deeper, in a subfolder of a data
        // folder, is copied unchanged.
        std::string folder = entry.path().parent_path().filename().string();
        if (entry.path().extension() == ".xml" && kDataFolders.count(folder)) {
            target.replace_extension(".zmt");
            std::string name = target.filename().string();
            // The name is checked after the extension has changed, because the container's name is
            // the one that has to be valid.
            if (!DataFileNames::fileIsValid(name)) throw std::runtime_error("not a data-file name: " + name);
            if (!WizardInfo().checksumFile(entry.path().string(), target.string(), name, true))
                throw std::runtime_error("cannot write " + target.string());
        } else {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        }
    }
}

void writeManifests(fs::path const& store) {
    for (std::string const& container : kStoreContainers) {
        fs::path folder = store / container;
        if (!fs::is_directory(folder)) continue;
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".zmt") names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order; sorting makes the manifest the same on each run.
        std::sort(names.begin(), names.end());
        std::ofstream manifest(folder / "Manifest", std::ios::binary | std::ios::trunc);
        for (auto const& name : names) manifest << name << "\n";
        // The stream buffers its output, so a failed write may show up only at this flush.
        if (!manifest.flush()) throw std::runtime_error("cannot write the manifest of " + folder.string());
    }
}

}  // namespace

void writeDemoFolders(std::string const& source, std::string const& out) {
    fs::path root(out);
    // Only these two subfolders are cleared; anything else in the output folder stays.
    fs::remove_all(root / "ftp");
    fs::remove_all(root / "store");
    fs::create_directories(root / "ftp");
    fs::create_directories(root / "store");
    // Runs before the copy, so a preset file of the same name under the source's unit folder
    // replaces the generated one.
    writePresets(fs::path(source) / "presets.txt", root / "ftp" / "presets");
    copyTree(fs::path(source) / "unit", root / "ftp");
    copyTree(fs::path(source) / "store", root / "store");
    writeManifests(root / "store");
}

}  // namespace demofiles
