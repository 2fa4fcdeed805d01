// rz4control: opens the window and runs the application.
//
//   rz4control [--frames N --screenshot FILE] [--interface ADDRESS[/MASK]]... [--script FILE]
//              [--ftp-port N] [--store-url URL]
//
// With --frames it draws N frames, writes the last one to FILE as a PNG when asked, and exits 0.
// --interface restricts the networks the discovery screen searches to those given (a lone address
// stands for itself: mask 255.255.255.255); without it every IPv4 network of the machine is
// searched. --script drives the application from a file of steps (TestScript) for the end-to-end
// tests; a failed step makes the exit code 3. --ftp-port is the unit's FTP port for presets, firmware
// uploads and data files (default 21); --store-url the download store's base address.
// Resources are found under $RZ4_RESOURCES, else in "resources" beside the executable or one level
// up (the build tree keeps them at its top).
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include <vector>

#include "AppController.h"
#include "AppDelegate.h"
#include "AppServices.h"
#include "ControlServices.h"
#include "FTPFileManager.h"
#include "NetworkInterfaces.h"
#include "TestScript.h"

// The framework's shared application, made before main runs.
static AppDelegate s_sharedApplication;

namespace {

int usage() {
    std::cerr << "usage: rz4control [--frames N --screenshot FILE] [--interface ADDRESS[/MASK]]... "
                 "[--script FILE] [--ftp-port N] [--store-url URL]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fw::MainLoop::Options loop;
    std::vector<InterfaceAddress> interfaces;
    const char* scriptFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            loop.frames = std::atoi(argv[++i]);
            if (loop.frames <= 0) return usage();
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            loop.screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--interface") == 0 && i + 1 < argc) {
            InterfaceAddress entry;
            if (!NetworkInterfaces::parseInterface(argv[++i], entry)) return usage();
            interfaces.push_back(entry);
        } else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
            scriptFile = argv[++i];
        } else if (std::strcmp(argv[i], "--ftp-port") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || port < 1 || port > 65535) return usage();
            ControlServices::unitFtpPort = static_cast<unsigned int>(port);
        } else if (std::strcmp(argv[i], "--store-url") == 0 && i + 1 < argc) {
            // The data-file manager keeps the store's address; the firmware update takes it from there.
            // Listings are classified by their path, so the address itself must not look like one.
            const std::string url = argv[++i];
            const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
            if (!web || url.find("Amp") != std::string::npos || url.find("amplifier") != std::string::npos)
                return usage();
            FTPFileManager::setStoreUrl(url);
        } else {
            return usage();
        }
    }
    if (!loop.screenshot.empty() && loop.frames == 0) return usage();
    if (!interfaces.empty()) NetworkInterfaces::setSource(NetworkInterfaces::fixed(interfaces));

    try {
        AppServices::install();
        TestScript* script = nullptr;
        if (scriptFile) {
            script = TestScript::load(scriptFile);
            script->retain();
            script->install();
        }
        AppController controller(loop);
        const int code = controller.applicationDidFinishLaunching();
        const bool failed = script && script->failed();
        if (script) script->release();
        return failed ? 3 : code;
    } catch (const std::exception& e) {
        std::cerr << "rz4control: " << e.what() << '\n';
        return 1;
    }
}
