/*
 * Both accessors share one file-local pointer, so callers must test for null before registration.
 */
#include "shell/FirmwareService.h"

namespace {

FirmwareService* registeredFirmwareService = nullptr;

}  // namespace

FirmwareService* FirmwareService::getInstance() {
    return registeredFirmwareService;
}

void FirmwareService::setInstance(FirmwareService* service) {
    registeredFirmwareService = service;
}
