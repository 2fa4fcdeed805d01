// Feeds arbitrary bytes to the venue-table reader. Only stream and content failures may come out,
// nothing may leak, and a table that reads must validate without throwing, then write, read back
// and write again to the same bytes.
#include <cstdint>
#include <cstdlib>

#include "core/OV4Exception.h"
#include "core/streams/KivMemoryStream.h"
#include "model/objects/VenueTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OV4::KivMemoryStream in(0);
    if (size > 0) in.write(data, static_cast<unsigned int>(size));
    OV4::VenueTable first;
    try {
        first.deserialize(in);
    } catch (OV4::OV4Exception const&) {
        return 0;
    }
    first.validate();
    OV4::KivMemoryStream once(0);
    first.serialize(once);
    OV4::VenueTable second;
    second.deserialize(once);
    OV4::KivMemoryStream twice(0);
    second.serialize(twice);
    if (once.getBytes() != twice.getBytes()) std::abort();
    return 0;
}
