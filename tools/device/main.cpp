// tripora-device: looks into and changes a device directory.
#include <iostream>

#include "tools/device/DeviceTool.h"

int main(int argc, char** argv) {
    return tripora::tools::runDeviceTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
