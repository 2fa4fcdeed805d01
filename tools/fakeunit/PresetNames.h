// The fake unit's reader of a preset file's name, for ReloadPreset, and its writer of a stored
// slot's file, for Store: it reads and writes the file as the
// application's own preset code writes it. Kept apart from the fake unit's library, which the
// link's tests use without the preset code.
#pragma once

#include <string>

namespace fakeunit {

/// The preset name stored in a preset file; throws when the file cannot be read as one.
std::string readPresetName(std::string const& file);
/// Writes a fresh preset file holding `name` (no values); throws when it cannot be written.
void writePreset(std::string const& file, std::string const& name);

}  // namespace fakeunit
