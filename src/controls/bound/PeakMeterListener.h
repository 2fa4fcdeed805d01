// PeakMeterListener: told when a peak meter's overload state changes.
//
// Registered with PeakMeter::subscribeToMeterEvents (not owned); called on the GUI thread from
// the meter's reading.
#pragma once

class PeakMeterListener {
public:
    virtual ~PeakMeterListener() = default;
    /// The meter's new overload state: on when a reading reached the maximum, off at the next
    /// reading below it.
    virtual void onOverloadChanged(bool overload) = 0;
};
