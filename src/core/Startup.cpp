#include "Startup.h"

namespace OV4 {

// The model's registries (control laws, object and virtual-device factories, the script manager)
// are started here in dependency order as each of them is linked into the library.
void startup() {}

void shutdown() {}

}  // namespace OV4
