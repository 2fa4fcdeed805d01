// DemoFolders: lays out the demonstration's two file peers from their plain sources: the folder the
// unit's FTP server serves (preset slots, speaker tunings, amplifier data) and the folder the
// download store serves (firmware update list, data-file containers with their manifests).
//
// Sources (a folder such as tests/fixtures/demo):
//   presets.txt          one slot a line, "N Name" ('#' starts a comment): presets/Preset_N.preset
//   unit/...             copied into the FTP folder; an .xml under SpeakerTunings or AmplifierData
//                        becomes the data-file container .zmt of the same name
//   store/...            copied into the store folder; an .xml under vexo-speaker-tunings or
//                        vexo-amplifier-data becomes a .zmt container, and each such folder gets
//                        a Manifest naming its containers
// Run once before the peers start; one thread.
#pragma once

#include <string>

namespace demofiles {

/// Writes `out`/ftp and `out`/store afresh from `source`; throws std::runtime_error naming what
/// could not be read or written.
void writeDemoFolders(std::string const& source, std::string const& out);

}  // namespace demofiles
