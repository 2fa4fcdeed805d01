// VenueTableListener: what a venue table tells its owner (the node) after each change. The table
// does not own it.
#pragma once

namespace OV4 {

class VenueTableListener {
public:
    /// After an add, a delete, an emptying or a read of the table.
    virtual void onVenueTableChange() = 0;

protected:
    ~VenueTableListener() = default;
};

}  // namespace OV4
