// FTPDelete: removes one data file from a unit folder (FTP "DELE" after a listing of the unit's top
// folder, on the same connection) or from the local folder.
//
// GUI thread only.
#pragma once

#include <string>
#include <thread>

#include "datafiles/FTPAction.h"

class FTPDelete : public FTPAction {
public:
    FTPDelete();
    ~FTPDelete() override;

    /// On the unit: "DELE " + folder + "/" + name; a refused command is a failure. Locally: removes
    /// localRoot + folder + "/" + name; a file that is already gone is no failure, one that stays
    /// is.
    void _perform() override;
    std::string progressName() const override { return name; }
    std::thread& _start() override;

    bool isLocal = false;  ///< delete in the local folder rather than on the unit
    std::string name;
    std::string folder;
    /// The newer copy this one gives way to (empty: none). Locally, the file is removed only when
    /// that copy is in the folder and a data file of its name; otherwise it stays, and the run
    /// still counts as done. On the unit, the manager does not ask for the removal when the unit
    /// refused that copy's upload.
    std::string replacement;

private:
    bool deleteOnUnit();
    bool deleteLocally();
};
