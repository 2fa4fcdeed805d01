// TemporaryFiles: the names our temporary files carry, and the sweep of those a crash left behind.
//
// Every file we write under a temporary name (AtomicFile beside its target, an upload on the unit)
// takes its 16 hex digits from temporarySuffix(), so two writers of one process, on any threads,
// never pick the same name, and a sweep can tell our leftovers from the user's files. Any thread.
//
// A temporary file of ours may also belong to another copy of the application that is running now
// with the same folders (a second start with the same HOME). Each running copy therefore holds a
// FolderClaim on each folder it writes to for its whole life, and a folder is swept only by a copy
// that finds no other claim on it: then no live process can own what the sweep removes.
#pragma once

#include <cstddef>
#include <string>

namespace fw {

/// What a local temporary file's name starts with; 16 hex digits follow and nothing else.
extern char const* const kTemporaryFilePrefix;

/// 16 lowercase hex digits, unpredictable from outside and never the same twice in one process.
std::string temporarySuffix();
/// kTemporaryFilePrefix followed by temporarySuffix(): a hidden name of fixed length.
std::string temporaryFileName();
/// True for a name made by temporaryFileName() (prefix and exactly 16 lowercase hex digits).
bool isTemporaryFileName(std::string const& name);

/// Removes, in `folder` and the folders below it, every regular file of the calling user whose name
/// isTemporaryFileName(): what a crash or a killed run left. Links are neither followed nor
/// removed, and nothing else is touched. Returns how many files were removed.
size_t sweepTemporaryFiles(std::string const& folder);
/// As sweepTemporaryFiles, in the folder open at `folder` (a descriptor, borrowed): the folder that
/// was opened, whatever its path names by now.
size_t sweepTemporaryFilesAt(int folder);

// --- Live copies ---

/// A running copy's hold on one of its folders: a shared lock (flock) on the folder itself, so the
/// folder gains no file and the lock ends with the process however it ends. One thread; not copyable.
class FolderClaim {
public:
    /// Claims `folder` (an existing folder). When no other open claim holds it, first sweeps the
    /// folder it opened and locked (sweepTemporaryFilesAt): what is left there then belongs to no
    /// live copy. Without a lock to be had (a folder that cannot be opened, a file system without
    /// locks) nothing is swept.
    explicit FolderClaim(std::string const& folder);
    /// Releases the claim.
    ~FolderClaim();
    FolderClaim(FolderClaim const&) = delete;
    FolderClaim& operator=(FolderClaim const&) = delete;

    /// True while the claim is held.
    bool held() const { return _descriptor >= 0; }
    /// True when no other copy held the folder and it was swept.
    bool swept() const { return _swept; }
    /// How many leftovers the sweep removed.
    size_t removed() const { return _removed; }

private:
    int _descriptor = -1;
    bool _swept = false;
    size_t _removed = 0;
};

// --- Tests only ---

/// Called, when set, at the moments another process could change what a name names: by a
/// FolderClaim once it has locked its folder and before it sweeps it (with the folder's path), and
/// by a sweep once it has looked at a folder below and before it opens it (with that folder's name).
using SweepRaceHook = void (*)(std::string const& name);
/// Sets the hook (null: none); tests only.
void setSweepRaceHookForTests(SweepRaceHook hook);

/// A FolderClaim on `folder` kept until the process ends: what a start does for each folder it may
/// leave temporary files in. Returns how many leftovers were removed.
size_t claimFolderForThisRun(std::string const& folder);

}  // namespace fw
