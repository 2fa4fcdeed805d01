// demofiles SOURCE OUT: lays out the demonstration's FTP folder (OUT/ftp) and download store
// (OUT/store) from the plain sources in SOURCE (see DemoFolders.h). scripts/run --demo runs it.
#include <cstdio>
#include <exception>

#include "tools/demofiles/DemoFolders.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE OUT   (for example tests/fixtures/demo build/demo)\n",
                     argv[0]);
        return 2;
    }
    try {
        demofiles::writeDemoFolders(argv[1], argv[2]);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "demofiles: %s\n", e.what());
        return 1;
    }
    return 0;
}
