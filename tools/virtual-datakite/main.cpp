// virtual-datakite: one simulated Datakite on an emulator's USB bus (see ServeOptions.cpp).
#include <iostream>

#include "Server.h"

int main(int argc, char** argv) {
    return vdk::RunServer(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
