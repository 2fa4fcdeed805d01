#include "GraphRegistration.h"

#include "RTAGraph.h"

void GraphRegistration::registerGraphs() {
    // Each graph class adds one line here.
    add<RTAGraph>("RTAGraph");
}
