#include "GraphRegistration.h"

#include "CompressorGraph.h"
#include "CrossoverGraph.h"
#include "LimiterGraph.h"
#include "GEQGraph.h"
#include "PEQGraph.h"
#include "RTAGraph.h"
#include "ZRNGraph.h"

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
