// One process of the slot-claiming races: maps the object, waits until the gate file exists
// (so that every claimer starts at the same moment) and prints the slot index it got.
//
//   window_state_claimer <identifier> <gate file> claim|state <package>
//
// "claim" takes a slot for the package; "state" writes its screen state (full screen) first.
// Prints -2 when the object cannot be set up.

#include <cstdio>
#include <string>
#include <unistd.h>

#include "KestromWindowState/QANSharedAppWindowState.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: window_state_claimer <identifier> <gate> claim|state <pkg>\n");
        return 2;
    }
    const std::string gate = argv[2], mode = argv[3], package = argv[4];
    QANSharedAppWindowState state;
    if (!state.setupWithIdentifier(std::string(argv[1]))) {
        std::printf("-2\n");
        return 0;
    }
    while (::access(gate.c_str(), F_OK) != 0) ::usleep(200);
    if (mode == "state") state.setScreenState(QANSharedAppWindowState::kFullScreen, package);
    std::printf("%d\n", state.findOrCreateAppIndex(package, mode == "claim"));
    return 0;
}
