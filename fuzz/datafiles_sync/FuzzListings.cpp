// Feeds arbitrary listing texts to the data-file manager's item builders (no transfer) and checks
// that only valid data-file names become items, each under its own name and type and in the slot
// its place fills, and that nothing is kept aside for removal but a different file of an older
// version: a name listed twice, or split by a lone CR, must never cost the unit its only copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "datafiles/FTPFileManager.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void checkItem(FTPFileManager::Item const& item, FTPFileManager::ItemKey const& key) {
    require(FTPFileManager::fileIsValid(item.fileName));
    require(item.fileName.find('\r') == std::string::npos);
    require(item.name == key.first);
    require(item.type == key.second);
    require(item.name == FTPFileManager::fileToName(item.fileName));
    require(item.version == FTPFileManager::fileToVersion(item.fileName));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FTPFileManager& manager = *FTPFileManager::getInstance();
    // The input is the eight listings, separated by NUL bytes; missing ones are empty.
    std::string text(reinterpret_cast<char const*>(data), size);
    size_t start = 0;
    for (std::string& listing : manager.listings) {
        if (start > text.size()) {
            listing.clear();
            continue;
        }
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        listing = text.substr(start, end - start);
        start = end + 1;
    }
    manager.buildItemsFromListings();
    manager.cloudItemsFromListings();
    require(manager.itemGroups.empty());
    for (auto const& [key, info] : manager.itemInfos) {
        require(info->type == key.second);
        require(info->local || info->unit || info->cloud);
        if (info->unit) {
            checkItem(*info->unit, key);
            require(info->unit->mode == FTPListing::UNIT);
        }
        if (info->local) {
            checkItem(*info->local, key);
            require(info->local->mode == FTPListing::FACTORY || info->local->mode == FTPListing::LOCAL);
        }
        if (info->cloud) {
            checkItem(*info->cloud, key);
            require(info->cloud->mode == FTPListing::CLOUD);
        }
        for (auto const& copy : info->superseded) {
            checkItem(*copy, key);
            require(copy->mode != FTPListing::CLOUD);
            // A kept-aside copy is strictly older than the one holding its slot, so it is another
            // file, and it is kept aside once. The one exception is a local-folder copy of the
            // factory's file: removing it leaves the factory's copy, which is never removed.
            auto const& holder = copy->mode == FTPListing::UNIT ? info->unit : info->local;
            require(holder != nullptr);
            const int order = FTPFileManager::versionCompare(copy->version, holder->version);
            const bool copyOfFactorys = copy->mode == FTPListing::LOCAL && holder->mode == FTPListing::FACTORY;
            require(order < 0 || (order == 0 && copyOfFactorys));
            require(copy->fileName != holder->fileName || copyOfFactorys);
            size_t named = 0;
            for (auto const& other : info->superseded)
                named += other->mode == copy->mode && other->fileName == copy->fileName ? 1 : 0;
            require(named == 1);
        }
    }
    return 0;
}
