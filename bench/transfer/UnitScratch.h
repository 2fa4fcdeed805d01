// UnitScratch: a scratch folder for a transfer benchmark: the unit's files (one preset slot taken),
// served on loopback by the FTP stand-in, and the upload records' folder beside them. Everything in
// it goes at the end, and the records' folder is given back.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/FtpPeer.h"
#include "transfer/TransferLimits.h"
#include "transfer/UnitUploadRecords.h"

class UnitScratch {
public:
    /// A folder named after `tag`, its unit at `host` holding presets/`slotFile`, served with `options`.
    UnitScratch(std::string const& tag, std::string const& host, std::string const& slotFile,
                std::vector<std::string> options = {}) {
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + ".XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _temp = pattern;
        std::filesystem::create_directories(_temp / "unit/presets");
        std::filesystem::create_directories(_temp / "records");
        std::ofstream(_temp / "unit/presets" / slotFile) << "a slot";
        UnitUploadRecords::setFolder((_temp / "records").string());
        TransferLimits::setOverride(TransferLimits());
        _unit = std::make_unique<rz4test::FtpPeer>(host, (_temp / "unit").string(), std::move(options));
    }
    ~UnitScratch() {
        _unit.reset();
        UnitUploadRecords::setFolder("");
        std::error_code ec;
        std::filesystem::remove_all(_temp, ec);
    }
    UnitScratch(UnitScratch const&) = delete;
    UnitScratch& operator=(UnitScratch const&) = delete;

    rz4test::FtpPeer& unit() { return *_unit; }
    std::filesystem::path const& temp() const { return _temp; }
    /// The records still in the records' folder.
    size_t recordsLeft() const {
        size_t count = 0;
        for (auto const& entry : std::filesystem::directory_iterator(_temp / "records"))
            count += entry.is_regular_file();
        return count;
    }

protected:
    std::filesystem::path _temp;
    std::unique_ptr<rz4test::FtpPeer> _unit;
};
