/*
 * Keeps the service in one pointer, null until set; a later call replaces it.
 */
#include "shell/FileManagerService.h"

namespace {

FileManagerService* registered = nullptr;

}  // namespace

FileManagerService* FileManagerService::getInstance() {
    return registered;
}

void FileManagerService::setInstance(FileManagerService* service) {
    registered = service;
}
