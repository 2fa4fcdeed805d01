// QuickCurveMemory: what an equaliser's quick-curve buttons remember between visits of its screen,
// one record per equaliser object of the connected unit.
//
// The records are plain data; the equaliser screens keep the rules of a run of quick curves. They
// last as long as the connection to the unit: the scene forgets them all when it leaves the unit,
// so gains kept for one unit are never written to another. GUI thread only.
#pragma once

#include <string>
#include <vector>

struct QuickCurveMemory {
    std::vector<double> before;  ///< the gains just before the latest run; empty: nothing to restore
    bool inRun = false;          ///< the next quick curve continues that run
    int curve = -1;              ///< the curve pressed last in the run; -1 for none
    bool reached = false;        ///< the bands have held that curve since it was pressed

    /// The record of that equaliser (its object name), made empty on first use.
    static QuickCurveMemory& of(std::string const& equaliser);
    /// Forgets every record (the scene leaves the unit).
    static void forgetAll();
};
