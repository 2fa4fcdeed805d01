#include "GraphRegistration.h"

#include "GEQGraph.h"

void GraphRegistration::registerGraphs() {
    // Each graph class adds one line here.
    add<GEQGraph>("GEQGraph");
}
