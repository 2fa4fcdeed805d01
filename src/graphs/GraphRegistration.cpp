/*
 * Ties each graph class to the element name the panel loader looks up; the same string later
 * selects the axis preset, so both spellings must match exactly.
 */
#include "graphs/GraphRegistration.h"

#include "graphs/CompressorGraph.h"
#include "graphs/CrossoverGraph.h"
#include "graphs/GEQGraph.h"
#include "graphs/LimiterGraph.h"
#include "graphs/PEQGraph.h"
#include "graphs/RTAGraph.h"
#include "graphs/ZRNGraph.h"

void GraphRegistration::registerGraphs() {
    // Each graph class adds one line here.
    add<GEQGraph>("GEQGraph");
    add<PEQGraph>("PEQGraph");
    add<CompressorGraph>("CompressorGraph");
    add<LimiterGraph>("LimiterGraph");
    add<CrossoverGraph>("CrossoverGraph");
    add<RTAGraph>("RTAGraph");
    add<ZRNGraph>("ZRNGraph");
}
