// UserFolders: where the application keeps the user's things, per the XDG base-directory rules.
//
// Settings go to $XDG_CONFIG_HOME/rz4control, the user's own files (presets, data files) to
// $XDG_DATA_HOME/rz4control, only what can be fetched again to $XDG_CACHE_HOME/rz4control, and what
// one run leaves for the next (the records of uploads to a unit) to $XDG_STATE_HOME/rz4control;
// each variable, when unset or empty, defaults to a folder under the home folder. The home folder is
// $HOME when it is an absolute path, else the password database's entry for the real user. Every
// answer is empty when neither
// names one: nothing is written then, since a fixed folder shared by all users (one under /tmp)
// could be made first by someone else. Stateless; any thread.
#pragma once

#include <string>

namespace fw {

class UserFolders {
public:
    /// The application's name among the folders.
    static const char* const kApplication;

    // --- Folders (no trailing "/", not created) ---
    /// $HOME when absolute, else the password database's home folder of getuid(); empty when
    /// neither names one.
    static std::string home();
    /// Settings.
    static std::string config();
    /// The user's files.
    static std::string data();
    /// What can be fetched again.
    static std::string cache();
    /// What a run keeps for the next one, which a cleaner must not empty and the user does not edit.
    static std::string state();

    // --- Creating ---
    /// Creates the folder and any missing parents with mode 0700 (the umask may only take bits
    /// away), and narrows the folder itself to 0700 when it already existed wider. True when it
    /// exists as a folder afterwards; false with errno set otherwise.
    static bool makeFolders(std::string const& path);
    /// Narrows the folder to 0700 when it is ours (owned by us, not a link) and wider.
    static void narrow(std::string const& path);
};

}  // namespace fw
