// Library-wide start-up and shut-down of the device-object model's services.
//
// Only a program that builds the device-object model calls these, once each, on one thread.
// The application itself uses only the value layer, which needs no start-up. Starting installs the
// model's creators into the value layer's type factories before the registries start.
#pragma once

namespace OV4 {

void startup();
void shutdown();

}  // namespace OV4
