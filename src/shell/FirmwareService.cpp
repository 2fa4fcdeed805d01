#include "shell/FirmwareService.h"

namespace {

FirmwareService* registered = nullptr;

}  // namespace

FirmwareService* FirmwareService::getInstance() {
    return registered;
}

void FirmwareService::setInstance(FirmwareService* service) {
    registered = service;
}
