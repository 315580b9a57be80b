// main: start-up, the handshake, then the command loop until "quit".
#include "uci/uci.h"
int main() {
    start_engine();
    uci_handshake();
    read_fen(START_FEN, ply_ring);
    // Between commands the engine sleeps in the wait for the next line.
    while (!poll_commands(ply_ring)) input_wait();
    return 0;
}
