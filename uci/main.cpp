// main: start-up, the handshake, then the command loop until "quit".
#include "uci/uci.h"
int main() {
    start_engine();
    uci_handshake();
    read_fen(START_FEN, ply_ring);
    while (!poll_commands(ply_ring)) {
    }
    return 0;
}
