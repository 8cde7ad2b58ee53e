// The Zuzu Doduzir on the Linux machine it runs on (zuzu-doduzir --help).
#include <QApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "ProgramOptions.h"
#include "ProgramRun.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const auto answered = zdapp::AnswerOptions(args, std::cout, std::cerr)) return *answered;
    // Qt's own options are not ours: it is given the program name only.
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    return zdapp::RunOnThisMachine(
        [](const std::string& line) { std::fprintf(stderr, "zuzu-doduzir: %s\n", line.c_str()); });
}
