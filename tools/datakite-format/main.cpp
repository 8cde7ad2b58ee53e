// datakite-format: formats a simulated Datakite backed by an image file through the SDK's own
// format path (see ToolOptions.cpp for the options, or run it with --help).
#include <iostream>
#include <string>
#include <vector>

#include "FormatCommand.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return dkformat::RunTool(args, std::cout, std::cerr);
}
