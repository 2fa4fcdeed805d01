#include "GraphRegistration.h"

#include "RTAGraph.h"
#include "ZRNGraph.h"

void GraphRegistration::registerGraphs() {
    // Each graph class adds one line here.
    add<RTAGraph>("RTAGraph");
    add<ZRNGraph>("ZRNGraph");
}
