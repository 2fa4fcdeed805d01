// FirmwareUpdateListener: what an observer of the firmware update learns.
//
// Implemented by the home screen and the utilities screen, which register with the firmware
// service (FirmwareService) and remove themselves before they go. The service calls these only on
// the GUI thread, from its report drain; listeners are borrowed, never owned or deleted by it.
#pragma once

#include <string>

class FirmwareUpdateListener {
public:
    /// Progress of the running download or upload, 0 to 100.
    virtual void updateProgress(int percent) = 0;
    /// Result of a check: the image URL when an update is available, else false and "".
    virtual void updateAvailable(bool available, std::string imageUrl) = 0;
    /// The running phase failed.
    virtual void networkError() = 0;

protected:
    ~FirmwareUpdateListener() = default;
};
