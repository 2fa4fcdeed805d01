#include "datafiles/FTPFileManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>

#include "core/Diagnostics.h"
#include "core/PeerText.h"
#include "datafiles/CloudDownload.h"
#include "datafiles/FTPDelete.h"
#include "datafiles/FTPDownload.h"
#include "datafiles/FTPUpload.h"
#include "formats/datafiles/AmplifierInfo.h"
#include "formats/datafiles/RecordXml.h"
#include "formats/datafiles/WizardInfo.h"
#include "framework/model/resources/CCFileUtils.h"
#include "shell/ProxySettings.h"
#include "shell/TransferProgress.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitReplies.h"

// Index: instance and set-up · folders and addresses · operations · process · items · stages

namespace {

const char* const kSpeakerTunings = "SpeakerTunings";
const char* const kAmplifierData = "AmplifierData";
const char* const kAmpData = "AmpData";
const char* const kSpeakerContainer = "vexo-speaker-tunings";
const char* const kAmplifierContainer = "vexo-amplifier-data";
const char* const kTestSuffix = "-test";
const char* const kManifest = "Manifest";
const char* const kCustomGroup = "Custom.Custom";
const char* const kPanelResource = "PanelXML/tablet/404.xml";
const int kAttempts = 3;

std::string& storeBaseUrl() {
    static std::string url = FTPFileManager::DEFAULT_STORE_URL;
    return url;
}

void endFolderWithSlash(std::string& folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
}

using DataFileItemPtr = std::unique_ptr<FTPFileManager::Item>;

bool isNewerDataFileVersion(FTPFileManager::Item const& candidate, FTPFileManager::Item const& held) {
    return DataFileNames::versionCompare(candidate.version, held.version) > 0;
}

/// Unit and local-folder copies: the older one is kept aside to be removed later, and so is a
/// local-folder copy equal to the factory's. Only a different file is ever removed: a name listed
/// twice in one place is one file, and a second file of the same version in the same place is left
/// alone, since removing either could remove the only copy.
void placeKeepingOlder(DataFileItemPtr& slot, std::vector<DataFileItemPtr>& superseded,
                       DataFileItemPtr item) {
    if (!slot) {
        slot = std::move(item);
        return;
    }
    auto sameFile = [&item](DataFileItemPtr const& held) {
        return held->fileName == item->fileName && held->mode == item->mode;
    };
    if (sameFile(slot) || std::any_of(superseded.begin(), superseded.end(), sameFile)) return;
    if (isNewerDataFileVersion(*item, *slot)) {
        superseded.push_back(std::move(slot));
        slot = std::move(item);
    } else if (isNewerDataFileVersion(*slot, *item) || slot->mode != item->mode) {
        superseded.push_back(std::move(item));
    }
}

/// "16 MiB" for a whole number of MiB, else the bytes.
std::string dataFileCapText(unsigned long long bytes) {
    unsigned long long const mebibyte = 1ull << 20;
    if (bytes >= mebibyte && bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

/// Factory and download-store copies are never removed: the older one is forgotten.
void placeDroppingOlder(DataFileItemPtr& slot, DataFileItemPtr item) {
    if (!slot || isNewerDataFileVersion(*item, *slot)) slot = std::move(item);
}

}  // namespace

const char* const FTPFileManager::DEFAULT_STORE_URL = "http://store.rz4control.example/";
FTPFileManager* FTPFileManager::_instance = nullptr;

// --- Instance and set-up ---

FTPFileManager::FTPFileManager() {
    CurlTransfer::initLibrary();
}

FTPFileManager* FTPFileManager::getInstance() {
    if (!_instance) _instance = new FTPFileManager();
    return _instance;
}

void FTPFileManager::init() {
    fw::CCFileUtils* files = fw::CCFileUtils::sharedFileUtils();
    localRoot = files->getWritablePath();
    endFolderWithSlash(localRoot);
    // The factory folders lie beside "PanelXML" in the resources: drop "PanelXML/tablet/404.xml".
    std::string root = files->fullPathForFilename(kPanelResource);
    for (int part = 0; part < 3; ++part) {
        size_t slash = root.rfind('/');
        if (slash == std::string::npos) {
            root.clear();
            break;
        }
        root.erase(slash);
    }
    bundleRoot = root;
    endFolderWithSlash(bundleRoot);
}

void FTPFileManager::setStoreUrl(std::string const& baseUrl) {
    storeBaseUrl() = baseUrl;
    endFolderWithSlash(storeBaseUrl());
}

std::string const& FTPFileManager::getStoreUrl() {
    return storeBaseUrl();
}

// --- Folders and addresses ---

std::string FTPFileManager::pathForListingType(ListingType type) {
    // Read at every call, so switching test mode takes effect with the next address.
    std::string suffix = ProxySettings::getInstance()->testMode ? kTestSuffix : "";
    switch (type) {
        case SPEAKER_UNIT:
        case SPEAKER_FACTORY:
        case SPEAKER_LOCAL:
            return kSpeakerTunings;
        case SPEAKER_CLOUD:
            return storeBaseUrl() + kSpeakerContainer + suffix + "/";
        case AMP_UNIT:
            return kAmplifierData;
        case AMP_FACTORY:
        case AMP_LOCAL:
            return kAmpData;
        case AMP_CLOUD:
            return storeBaseUrl() + kAmplifierContainer + suffix + "/";
    }
    return kAmplifierData;
}

std::string FTPFileManager::localPathForItemType(ItemType type) {
    return pathForListingType(type == AMPLIFIER_DATA ? AMP_FACTORY : SPEAKER_FACTORY);
}

std::string FTPFileManager::remotePathForItemType(ItemType type) {
    return pathForListingType(type == AMPLIFIER_DATA ? AMP_UNIT : SPEAKER_UNIT);
}

std::string FTPFileManager::urlForItemType(ItemType type) {
    return pathForListingType(type == AMPLIFIER_DATA ? AMP_CLOUD : SPEAKER_CLOUD);
}

FTPFileManager::ItemType FTPFileManager::itemTypeForPath(std::string const& path) {
    bool amplifier = path.find("Amp") != std::string::npos || path.find("amplifier") != std::string::npos;
    return amplifier ? AMPLIFIER_DATA : SPEAKER_TUNING;
}

void FTPFileManager::setTrue(bool* flag) {
    *flag = true;
}

// --- Operations ---

void FTPFileManager::startOperation(Operation kind, std::function<void()> done,
                                    std::function<void(float)> progress, std::function<void()> error) {
    networkError = false;
    failureText.clear();
    failureIsRefusal = false;
    failureIsListingCap = false;
    failedDownloads.clear();
    failedChanges.clear();
    refusedUploads.clear();
    busy = true;
    operation = kind;
    this->done = std::move(done);
    this->progress = std::move(progress);
    this->error = std::move(error);
    completed = 1;
    total = 1;
    // Two steps without a transfer, so the first two updates only show the progress.
    queue.push_back(nullptr);
    queue.push_back(nullptr);
}

void FTPFileManager::enqueue(std::unique_ptr<FTPAction> action) {
    queue.push_back(std::move(action));
    ++total;
}

void FTPFileManager::enqueueListing(FTPListing::Mode mode, std::string const& path) {
    auto listing = std::make_unique<FTPListing>();
    listing->mode = mode;
    listing->path = path;
    enqueue(std::move(listing));
}

void FTPFileManager::enqueueDelete(Item const& copy, bool isLocal, std::string const& replacement) {
    auto removal = std::make_unique<FTPDelete>();
    removal->isLocal = isLocal;
    removal->replacement = replacement;
    removal->name = copy.fileName;
    removal->folder = isLocal ? localPathForItemType(copy.type) : remotePathForItemType(copy.type);
    enqueue(std::move(removal));
}

void FTPFileManager::getListings(std::function<void()> done, std::function<void(float)> progress,
                                 std::function<void()> error) {
    startOperation(GET_LISTINGS, std::move(done), std::move(progress), std::move(error));
    itemGroups.clear();
    for (std::string& listing : listings) listing.clear();
    for (ItemType type : {SPEAKER_TUNING, AMPLIFIER_DATA}) {
        enqueueListing(FTPListing::FACTORY, localPathForItemType(type));
        enqueueListing(FTPListing::LOCAL, localPathForItemType(type));
        enqueueListing(FTPListing::UNIT, remotePathForItemType(type));
    }
    nextStage = [this] { getListings1(); };
}

void FTPFileManager::updateFromCloud(std::function<void()> done, std::function<void(float)> progress,
                                     std::function<void()> error) {
    startOperation(UPDATE_FROM_CLOUD, std::move(done), std::move(progress), std::move(error));
    enqueueListing(FTPListing::CLOUD, pathForListingType(AMP_CLOUD) + kManifest);
    enqueueListing(FTPListing::CLOUD, pathForListingType(SPEAKER_CLOUD) + kManifest);
    nextStage = [this] { updateFromCloud1(); };
}

void FTPFileManager::applyChanges(std::function<void()> done, std::function<void(float)> progress,
                                  std::function<void()> error) {
    startOperation(APPLY_CHANGES, std::move(done), std::move(progress), std::move(error));
    std::vector<ItemInfo const*> uploads;
    std::vector<std::pair<ItemInfo const*, std::string>> removals;  ///< a unit copy and its replacement
    for (auto const& [key, group] : itemGroups) {
        for (ItemInfo const* info : group->items) {
            if (group->resolution == ItemGroup::REMOVE) {
                if (info->unit) removals.emplace_back(info, std::string());
            } else if (group->resolution == ItemGroup::LOAD) {
                if (info->state == ItemInfo::OLDER_ON_UNIT) {
                    uploads.push_back(info);
                    // The older copy gives way to the newer one, and only once the unit took that.
                    if (info->unit)
                        removals.emplace_back(info, info->local ? info->local->fileName : std::string());
                } else if (info->state == ItemInfo::NOT_ON_UNIT) {
                    uploads.push_back(info);
                }
            }
        }
    }
    for (ItemInfo const* info : uploads) {
        if (!info->local) continue;
        auto upload = std::make_unique<FTPUpload>();
        upload->name = info->local->fileName;
        upload->localFolder = localPathForItemType(info->type);
        upload->remoteFolder = remotePathForItemType(info->type);
        upload->fromBundle = info->local->mode == FTPListing::FACTORY;
        enqueue(std::move(upload));
    }
    for (auto const& [info, replacement] : removals) enqueueDelete(*info->unit, false, replacement);
    nextStage = [this] { applyChanges1(); };
}

void FTPFileManager::finish() {
    busy = false;
    // A copy: the caller's callback may start the next operation, which replaces `done`.
    std::function<void()> callback = done;
    if (callback) callback();
}

void FTPFileManager::abandon() {
    queue.clear();
    releaseHandle();
    busy = false;
    std::function<void()> callback = error;
    if (callback) callback();
}

void FTPFileManager::releaseHandle() {
    FTPAction::curl.reset();
}

bool FTPFileManager::unitRefused(FTPAction const& action) {
    using Outcome = CurlTransfer::Outcome;
    switch (action.actionType) {
        case FTPAction::CLOUD_DOWNLOAD:
            return false;  // a store's status is HTTP's
        case FTPAction::FTP_LISTING:
            if (static_cast<FTPListing const&>(action).mode != FTPListing::UNIT) return false;
            break;
        case FTPAction::FTP_DELETE:
            if (static_cast<FTPDelete const&>(action).isLocal) return false;
            break;
        default:
            break;
    }
    return (action.outcome == Outcome::Refused || action.outcome == Outcome::Failed) &&
           unitreplies::isRefusal(action.status);
}

std::string const& FTPFileManager::fileNameOf(FTPAction const& action) {
    switch (action.actionType) {
        case FTPAction::CLOUD_DOWNLOAD:
            return static_cast<CloudDownload const&>(action).name;
        case FTPAction::FTP_UPLOAD:
            return static_cast<FTPUpload const&>(action).name;
        case FTPAction::FTP_DELETE:
            return static_cast<FTPDelete const&>(action).name;
        case FTPAction::FTP_DOWNLOAD:
            return static_cast<FTPDownload const&>(action).name;
        default:
            return static_cast<FTPListing const&>(action).path;
    }
}

std::string FTPFileManager::notFetchedCause(FTPAction const& action) {
    using Outcome = CurlTransfer::Outcome;
    Outcome const outcome = action.outcome;
    if (outcome == Outcome::TooLarge &&
        (action.actionType == FTPAction::CLOUD_DOWNLOAD || action.actionType == FTPAction::FTP_DOWNLOAD))
        return "larger than " + dataFileCapText(TransferLimits::dataFile().maxBytes);
    // A file the store or the unit handed over that cannot be kept (it failed its check, or the
    // unit's word on its size failed) costs only itself. The check's text repeats the name.
    bool const fetched =
        action.actionType == FTPAction::CLOUD_DOWNLOAD || action.actionType == FTPAction::FTP_DOWNLOAD;
    if (fetched && outcome == Outcome::Refused && !unitRefused(action))
        return action.failureText.rfind("not a data file", 0) == 0 ? "not a data file" : action.failureText;
    // Every byte the unit declared came, and the unit said the transfer was aborted, try after
    // try: the file, not the network. The bytes are not kept, on the unit's own word.
    if (action.actionType == FTPAction::FTP_DOWNLOAD) {
        if (static_cast<FTPDownload const&>(action).abortedAfter >= 0 && outcome == Outcome::Failed)
            return action.failureText;
    }
    if (action.actionType == FTPAction::FTP_DOWNLOAD || action.actionType == FTPAction::FTP_UPLOAD ||
        action.actionType == FTPAction::FTP_DELETE) {
        // The unit answered, and said no: a file it will not serve, take or remove, now or ever.
        // Its failure text says so with the unit's reason: "the unit refused: 450 File busy".
        if (!unitRefused(action)) return {};
        std::string const said = "the unit ";
        return action.failureText.rfind(said, 0) == 0 ? action.failureText.substr(said.size())
                                                      : "refused: " + std::to_string(action.status);
    }
    if (action.actionType != FTPAction::CLOUD_DOWNLOAD) return {};
    switch (outcome) {
        case Outcome::HttpStatus:
        case Outcome::Redirect:
        case Outcome::Failed:
            return action.failureText.empty() ? "failed" : action.failureText;
        default:
            return {};
    }
}

// --- Process ---

void FTPFileManager::process() {
    if (queue.empty()) return;
    if (!FTPAction::curl) FTPAction::curl = CurlHandle::make();
    std::unique_ptr<FTPAction> action = std::move(queue.front());
    queue.pop_front();
    if (action && action->actionType == FTPAction::FTP_DELETE) {
        auto const& removal = static_cast<FTPDelete const&>(*action);
        if (!removal.isLocal &&
            std::find(refusedUploads.begin(), refusedUploads.end(),
                      removal.folder + "/" + removal.replacement) != refusedUploads.end()) {
            // Its newer copy was refused: this one stays the unit's only copy.
            diag::errorf("Data files: kept %s on the unit, since %s was not taken\n",
                         PeerText::escaped(removal.name).c_str(),
                         PeerText::escaped(removal.replacement).c_str());
            action.reset();
            ++completed;
        }
    }
    if (action) {
        bool succeeded = false;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (attempt > 0) {
                // A fresh handle drops a connection the failure may have left in a bad state.
                FTPAction::curl = CurlHandle::make();
            }
            bool doneFlag = false;
            bool errorFlag = false;
            action->start(std::bind(&FTPFileManager::setTrue, &doneFlag), std::function<void(float)>(),
                          std::bind(&FTPFileManager::setTrue, &errorFlag));
            succeeded = !errorFlag;
            if (succeeded || !CurlTransfer::worthRetrying(action->outcome)) break;
        }
        if (!succeeded) {
            failureText = action->failureText;
            failureIsRefusal = unitRefused(*action);
            // A listing past its cap of names reached its peer and was answered: the screen says
            // the cap, not a network error.
            failureIsListingCap = action->actionType == FTPAction::FTP_LISTING &&
                                  static_cast<FTPListing const&>(*action).pastNameCap;
            diag::errorf("Data files: %s\n", PeerText::escaped(failureText).c_str());
            // One file that cannot be had costs only itself, named with its cause: a store file
            // (gone, too large, no data file, outside the store), a unit file the unit lists but
            // will not serve (a negative reply to its SIZE or RETR, once the passing ones have had
            // their tries) or declares past the cap, or one the unit will not take or remove. A
            // peer out of reach, a refused listing, a local folder that takes nothing and a cancel
            // end the operation.
            std::string const cause = notFetchedCause(*action);
            if (cause.empty()) {
                action.reset();
                abandon();
                return;
            }
            std::string const& name = fileNameOf(*action);
            bool const fetching = action->actionType == FTPAction::CLOUD_DOWNLOAD ||
                                  action->actionType == FTPAction::FTP_DOWNLOAD;
            diag::errorf("Data files: %s: %s (%s)\n", fetching ? "not fetched" : "not changed",
                         PeerText::escaped(name).c_str(), PeerText::escaped(cause).c_str());
            (fetching ? failedDownloads : failedChanges).push_back(name + " (" + cause + ")");
            if (action->actionType == FTPAction::FTP_UPLOAD) {
                auto const& upload = static_cast<FTPUpload const&>(*action);
                refusedUploads.push_back(upload.remoteFolder + "/" + upload.name);
            }
        }
        if (action->actionType == FTPAction::FTP_LISTING) {
            auto const& listing = static_cast<FTPListing const&>(*action);
            if (listing.mode >= FTPListing::UNIT && listing.mode <= FTPListing::CLOUD) {
                listings[itemTypeForPath(listing.path) * 4 + listing.mode] = listing.result;
            }
        }
        ++completed;
    }
    if (progress) progress(static_cast<float>(completed) / static_cast<float>(total));
    if (!queue.empty()) return;
    if (nextStage) {
        // A copy: the stage may name the next stage, replacing the one running.
        std::function<void()> stage = nextStage;
        stage();
        releaseHandle();
    } else {
        releaseHandle();
        finish();
    }
}

void FTPFileManager::processSteps() {
    if (queue.empty()) return;
    TransferProgress::Scope showing("data files");
    while (!queue.empty()) {
        bool const emptyStep = !queue.front();
        if (!emptyStep) {
            std::string const name = queue.front()->progressName();
            TransferProgress::nowTransferring(name.empty() ? "data files" : name);
        }
        process();
        if (emptyStep || !busy) return;
        if (!TransferProgress::report(completed, total)) {
            // Stopped between two transfers: what a cancel during one does.
            failureText = "cancelled";
            failureIsRefusal = false;
            failureIsListingCap = false;
            diag::errorf("Data files: %s\n", failureText.c_str());
            abandon();
            return;
        }
    }
}

// --- Items ---

FTPFileManager::Item::Item(std::string const& fileName, FTPListing::Mode mode, ItemType type)
    : type(type),
      fileName(fileName),
      name(fileToName(fileName)),
      version(fileToVersion(fileName)),
      mode(mode) {}

FTPFileManager::ItemInfo* FTPFileManager::infoFor(std::string const& name, ItemType type) {
    std::unique_ptr<ItemInfo>& info = itemInfos[ItemKey(name, type)];
    if (!info) {
        info = std::make_unique<ItemInfo>();
        info->type = type;
    }
    return info.get();
}

void FTPFileManager::buildItemsFromListings() {
    itemGroups.clear();
    itemInfos.clear();
    for (int listingType = SPEAKER_UNIT; listingType <= AMP_CLOUD; ++listingType) {
        auto mode = static_cast<FTPListing::Mode>(listingType % 4);
        if (mode == FTPListing::CLOUD) continue;
        auto type = static_cast<ItemType>(listingType / 4);
        for (std::string const& line : unitftp::linesOf(
                 listings[listingType],
                 mode == FTPListing::UNIT ? unitftp::Lines::Every : unitftp::Lines::KeepingCarriageReturn)) {
            if (!fileIsValid(line)) continue;
            auto item = std::make_unique<Item>(line, mode, type);
            ItemInfo* info = infoFor(item->name, type);
            switch (mode) {
                case FTPListing::UNIT:
                    placeKeepingOlder(info->unit, info->superseded, std::move(item));
                    break;
                case FTPListing::FACTORY:
                    placeDroppingOlder(info->local, std::move(item));
                    break;
                default:
                    placeKeepingOlder(info->local, info->superseded, std::move(item));
                    break;
            }
        }
    }
}

void FTPFileManager::cloudItemsFromListings() {
    for (ListingType listingType : {SPEAKER_CLOUD, AMP_CLOUD}) {
        auto type = static_cast<ItemType>(listingType / 4);
        // Manifests keep their carriage returns: a CR LF manifest names no valid file.
        for (std::string const& line : unitftp::linesOf(listings[listingType], unitftp::Lines::KeepingCarriageReturn)) {
            if (!fileIsValid(line)) continue;
            auto item = std::make_unique<Item>(line, FTPListing::CLOUD, type);
            ItemInfo* info = infoFor(item->name, type);
            placeDroppingOlder(info->cloud, std::move(item));
        }
    }
}

// --- Stages ---

void FTPFileManager::getListings1() {
    completed = 1;
    total = 1;
    buildItemsFromListings();

    std::vector<Item const*> unitRemovals;
    std::vector<Item const*> localRemovals;
    std::vector<std::pair<Item const*, std::string>> replacedLocally;  ///< a copy and its newer one
    std::vector<ItemInfo const*> downloads;
    for (auto const& [key, info] : itemInfos) {
        if (!info->local) {
            info->state = ItemInfo::ONLY_ON_UNIT;
        } else if (!info->unit) {
            info->state = ItemInfo::NOT_ON_UNIT;
        } else {
            int order = versionCompare(info->unit->version, info->local->version);
            if (order > 0) info->state = ItemInfo::NEWER_ON_UNIT;
            if (order < 0) info->state = ItemInfo::OLDER_ON_UNIT;
        }
        for (auto const& copy : info->superseded) {
            (copy->mode == FTPListing::UNIT ? unitRemovals : localRemovals).push_back(copy.get());
        }
    }
    for (auto const& [key, info] : itemInfos) {
        if (info->state == ItemInfo::NEWER_ON_UNIT) {
            downloads.push_back(info.get());
            // A factory copy is read-only and stays; a local-folder copy gives way to the unit's,
            // once that is in place.
            if (info->local->mode == FTPListing::LOCAL)
                replacedLocally.emplace_back(info->local.get(), info->unit->fileName);
        } else if (info->state == ItemInfo::ONLY_ON_UNIT) {
            downloads.push_back(info.get());
        }
    }

    for (ItemInfo const* info : downloads) {
        auto download = std::make_unique<FTPDownload>();
        download->name = info->unit->fileName;
        download->localFolder = localPathForItemType(info->type);
        download->remoteFolder = remotePathForItemType(info->type);
        enqueue(std::move(download));
    }
    for (Item const* copy : unitRemovals) enqueueDelete(*copy, false);
    for (Item const* copy : localRemovals) enqueueDelete(*copy, true);
    for (auto const& [copy, newer] : replacedLocally) enqueueDelete(*copy, true, newer);

    if (queue.empty()) {
        getListings2();
        return;
    }
    // The local folder and the unit changed: list them again; the factory listings stand.
    for (ItemType type : {SPEAKER_TUNING, AMPLIFIER_DATA}) {
        enqueueListing(FTPListing::LOCAL, localPathForItemType(type));
        enqueueListing(FTPListing::UNIT, remotePathForItemType(type));
    }
    nextStage = [this] { getListings2(); };
}

bool FTPFileManager::brandAndSeries(ItemInfo const& info, std::string& brand, std::string& series) const {
    if (info.type == AMPLIFIER_DATA) {
        AmplifierInfo amplifier;
        amplifier.parseFilename(OV4::KivString(info.local->name));
        brand = amplifier.brand;
        series = amplifier.series;
        return !(brand.empty() && series.empty());
    }
    std::string const& folder = info.local->mode == FTPListing::FACTORY ? bundleRoot : localRoot;
    std::string path = folder + localPathForItemType(SPEAKER_TUNING) + "/" + info.local->fileName;
    std::vector<unsigned char> bytes;
    // The folder is filled from the unit and the store: no file there is read past a data file's cap.
    if (fw::CCFileUtils::sharedFileUtils()->readFileUpTo(path, bytes, TransferLimits::dataFile().maxBytes) !=
            fw::CCFileUtils::ReadResult::Read ||
        bytes.size() >= UINT_MAX)
        return false;
    unsigned int length = static_cast<unsigned int>(bytes.size());
    bytes.push_back(0);
    unsigned int payloadOffset = 0;
    // Only descrambles here: a file whose check fails still names its group.
    WizardInfo().checkData(bytes.data(), length, payloadOffset, info.local->fileName);
    char const* payload = reinterpret_cast<char const*>(bytes.data() + payloadOffset);
    if (!DataFiles::nestingWithin(payload, DataFiles::kMaxXmlDepth)) return false;
    TiXmlDocument document;
    document.Parse(payload, nullptr, TIXML_DEFAULT_ENCODING);
    TiXmlElement const* element = document.FirstChildElement();
    if (!element) return false;
    if (char const* text = element->Attribute("Brand")) brand = text;
    if (char const* text = element->Attribute("Series")) series = text;
    return !(brand.empty() && series.empty());
}

void FTPFileManager::getListings2() {
    buildItemsFromListings();
    for (auto const& [key, info] : itemInfos) {
        if (!info->local) continue;
        if (!info->unit) {
            info->state = ItemInfo::NOT_ON_UNIT;
        } else if (versionCompare(info->unit->version, info->local->version) < 0) {
            info->state = ItemInfo::OLDER_ON_UNIT;
        }
    }
    for (auto const& [key, info] : itemInfos) {
        if (!info->local) continue;
        std::string brand;
        std::string series;
        if (!brandAndSeries(*info, brand, series)) continue;
        std::unique_ptr<ItemGroup>& group = itemGroups[brand + "." + series];
        if (!group) {
            group = std::make_unique<ItemGroup>();
            group->brand = brand;
            group->series = series;
        }
        group->items.push_back(info.get());
    }
    for (auto const& [key, group] : itemGroups) {
        bool someOnUnit = false;
        bool someMissingOrOlder = false;
        for (ItemInfo const* info : group->items) {
            if (info->unit) someOnUnit = true;
            if (!info->unit || info->state == ItemInfo::OLDER_ON_UNIT) someMissingOrOlder = true;
        }
        if (key == kCustomGroup) {
            group->state = ItemGroup::LOADED;
            group->resolution = ItemGroup::LOAD;
        } else if (someOnUnit && someMissingOrOlder) {
            group->state = ItemGroup::HAS_UPDATE;
            group->resolution = ItemGroup::LOAD;
        } else if (someOnUnit) {
            group->state = ItemGroup::LOADED;
            group->resolution = ItemGroup::NO_CHANGE;
        } else {
            group->state = ItemGroup::NOT_LOADED;
            group->resolution = ItemGroup::NO_CHANGE;
        }
    }
    finish();
}

void FTPFileManager::updateFromCloud1() {
    completed = 1;
    total = 1;
    cloudItemsFromListings();
    for (auto const& [key, info] : itemInfos) {
        if (!info->cloud) continue;
        if (info->local && !isNewerDataFileVersion(*info->cloud, *info->local)) continue;
        auto download = std::make_unique<CloudDownload>();
        download->url = urlForItemType(info->type) + info->cloud->fileName;
        download->name = info->cloud->fileName;
        download->localFolder = localPathForItemType(info->type);
        enqueue(std::move(download));
    }
    if (queue.empty()) {
        finish();
        return;
    }
    nextStage = [this] { updateFromCloud2(); };
}

void FTPFileManager::updateFromCloud2() {
    // The listing that follows belongs to this update: what it could not fetch stays reported.
    std::vector<std::string> failed = std::move(failedDownloads);
    std::string failure = failureText;
    bool const refusal = failureIsRefusal;
    bool const listingCap = failureIsListingCap;
    getListings(done, progress, error);
    failedDownloads = std::move(failed);
    failureText = failure;
    failureIsRefusal = refusal;
    failureIsListingCap = listingCap;
    // The caller keeps seeing the cloud update until the listing has finished.
    operation = UPDATE_FROM_CLOUD;
}

void FTPFileManager::applyChanges1() {
    // The others went on; the user is told what the unit did not take.
    if (failedChanges.empty()) {
        finish();
    } else {
        abandon();
    }
}
