// tripora-sync: the synchronisation manager.
#include <iostream>

#include "hosts/sync/SyncTool.h"

int main(int argc, char** argv) {
    return tripora::sync::runSyncTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
