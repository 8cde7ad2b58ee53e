#pragma once
// A command line read against a table of options: "--name value" and "--name=value" both work,
// and a later option overrides an earlier one. Each tool has its own table; the rows that
// describe a simulated key are shared (KeyOptions.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dkformat {

template <class Options>
struct OptionRow {
    std::string_view name;
    bool takesValue = false;
    // Answers an error text, empty when the value is good.
    std::function<std::string(Options&, const std::string&)> set;
};

// The rows of a part of the options (a base class), for a table of the whole.
template <class Options, class Part>
std::vector<OptionRow<Options>> RowsFor(const std::vector<OptionRow<Part>>& rows) {
    std::vector<OptionRow<Options>> widened;
    for (const OptionRow<Part>& row : rows) {
        widened.push_back({row.name, row.takesValue,
                           [set = row.set](Options& o, const std::string& v) { return set(o, v); }});
    }
    return widened;
}

// Applies every argument to options; the first error text, or empty.
template <class Options>
std::string ParseOptionArgs(const std::vector<std::string>& args,
                            const std::vector<OptionRow<Options>>& table, Options& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionRow<Options>* row = nullptr;
        for (const OptionRow<Options>& candidate : table) {
            if (arg.rfind("--", 0) == 0 && candidate.name == name) row = &candidate;
        }
        if (row == nullptr) return "unknown option \"" + arg + "\"";
        std::string value;
        if (equals != std::string::npos) {
            if (!row->takesValue) return name + " takes no value";
            value = arg.substr(equals + 1);
        } else if (row->takesValue) {
            if (i + 1 == args.size()) return name + " needs a value";
            value = args[++i];
        }
        if (std::string error = row->set(options, value); !error.empty()) return error;
    }
    return {};
}

}  // namespace dkformat
