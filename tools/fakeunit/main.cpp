// fakeunit ADDRESS FIXTURE [FTP-ROOT]: plays one RZ4 unit on a loopback address until interrupted,
// printing the console traffic, so that the application can be connected to it by hand. FTP-ROOT
// is the folder the unit's FTP server serves; ReloadPreset reads the slot files in it, Store
// writes them, and the set-up's wizard looks there for the files of the chosen equipment.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/PresetNames.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(
            stderr,
            "usage: %s ADDRESS FIXTURE [FTP-ROOT]   (for example 127.0.0.2 tests/fixtures/unit.xml)\n",
            argv[0]);
        return 2;
    }
    try {
        fakeunit::FakeUnit unit(fakeunit::UnitTable::load(argv[2]));
        fakeunit::FakeUnit::Options options;
        options.address = argv[1];
        options.echo = true;
        if (argc == 4) {
            options.ftpRoot = argv[3];
            options.presetNameReader = &fakeunit::readPresetName;
            options.presetWriter = &fakeunit::writePreset;
        }
        // Blocked before the unit's thread starts, so that only sigwait below takes them.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        unit.start(options);
        std::printf("fakeunit: serving %s on %s port %u\n", argv[2], unit.address().c_str(),
                    static_cast<unsigned>(fakeunit::FakeUnit::kPort));
        std::fflush(stdout);
        int received = 0;
        sigwait(&signals, &received);
        unit.stop();
    } catch (std::exception const& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
