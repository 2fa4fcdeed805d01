// TemporaryFiles: the names our temporary files carry, and the sweep of those a crash left behind.
//
// Every file we write under a temporary name (AtomicFile beside its target, an upload on the unit)
// takes its 16 hex digits from temporarySuffix(), so two writers of one process, on any threads,
// never pick the same name, and a sweep can tell our leftovers from the user's files. Any thread.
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

}  // namespace fw
