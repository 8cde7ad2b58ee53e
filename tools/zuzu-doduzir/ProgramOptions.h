#pragma once
// The program's command line: --help and --version answer and end the program; anything else
// but nothing is a mistake.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zdapp {

// The exit status when the options were answered or refused (0, or 2 for a mistake); none when
// the window is to run.
std::optional<int> AnswerOptions(const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err);

}  // namespace zdapp
