// FileManagerService: the data-file manager as the scene sees it.
//
// The data-file subsystem implements it (FTPFileManager) and the executable registers that object
// with setInstance() at start-up, so the shell never links against a higher layer. The scene calls
// init() each time it switches to the discovery screen, and makes no screen switch while the wizard
// shows its tunings page and the service is busy. GUI thread only.
#pragma once

class FileManagerService {
public:
    virtual ~FileManagerService() = default;

    // --- Registration (executable, at start-up) ---
    /// The registered service, or nullptr when none is.
    static FileManagerService* getInstance();
    /// Registers the service the scene uses; borrowed, never deleted here.
    static void setInstance(FileManagerService* service);

    // --- Scene ---
    /// Recomputes the local and factory folders from the framework's file utilities.
    virtual void init() = 0;
    /// True while a synchronisation is under way.
    virtual bool isBusy() const = 0;
};
