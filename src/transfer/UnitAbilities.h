// UnitAbilities: what this process learned of each unit (host:port) it transfers to: whether it
// takes an upload under a temporary name and renames it (asked once, before the first upload, and
// learnt again when the unit refuses that name or the rename), and whether the first transfer to it
// removed what earlier uploads left there; and how it answers about one file (whether its SIZE
// answers for files it holds, which listings show dot-names). Kept for the process's life, or until forget():
// a unit whose firmware was replaced is asked again. Any thread.
#pragma once

#include <set>
#include <string>

class UnitAbilities {
public:
    /// How an upload reaches the unit.
    enum class Uploads {
        Unknown,  ///< not asked yet
        Renamed,  ///< under a temporary name, renamed over the target when whole
        OwnName,  ///< under the target's own name (a plain unit, or one that refused the other way)
    };
    struct Known {
        Uploads uploads = Uploads::Unknown;
        bool swept = false;  ///< what earlier uploads left there was removed in this process
        /// Its SIZE answered 213 for a file it holds: a refusal of SIZE then says the file is absent.
        bool sizeAnswers = false;
        /// The listing forms (Listings bits) seen showing a dot-name the application knew was there
        /// ("." and ".." are no such name): only such a form speaks for a dot-name.
        unsigned dotNameForms = 0;
        /// Folders ("" or ending in "/") that refused both the rename and the delete of a whole
        /// temporary: an upload there goes under its own name, so no copy is left beside the target.
        std::set<std::string> noTemporaries;
    };
    /// The listing forms, as bits of Known::dotNameForms.
    enum Listings : unsigned { NameList = 1, LongListingAll = 2, LongListing = 4 };

    /// What is known of the unit at `host` on FTP `port` (0: 21).
    static Known of(std::string const& host, long port);
    /// The unit takes its uploads this way from now on.
    static void learnUploads(std::string const& host, long port, Uploads uploads);
    /// What earlier uploads left on the unit is dealt with for this process.
    static void markSwept(std::string const& host, long port);
    /// The unit's SIZE answered 213 for a file it holds.
    static void learnSizeAnswers(std::string const& host, long port);
    /// The unit's listing of form `forms` (Listings bits) showed a dot-name known to be there.
    static void learnListsDotNames(std::string const& host, long port, unsigned forms);
    /// The unit's `folder` refused both the rename and the delete of a whole temporary.
    static void learnNoTemporaries(std::string const& host, long port, std::string const& folder);
    /// Forgets all that was learnt of the unit.
    static void forget(std::string const& host, long port);
    /// Forgets every unit, as a new process would know them (tests only).
    static void forgetAllForTests();
};
