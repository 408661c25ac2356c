// A module the advanced mode's registration test registers: each DllRegisterServer
// takes a moment and then adds a line to $LUMETRA_REGISTER_LOG.
#include <cstdlib>
#include <fstream>
#include <thread>

extern "C" __attribute__((visibility("default"))) int DllRegisterServer() {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (const char* log = std::getenv("LUMETRA_REGISTER_LOG")) std::ofstream(log, std::ios::app) << "registered\n";
    return 0;
}
