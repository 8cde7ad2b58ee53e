#pragma once
// The name of a parameterised test's case, for INSTANTIATE_TEST_SUITE_P: a case's own `name`
// field when it has one; else its Windows family ("Windows98SE", "Windows2000SP3"), the
// parameter itself or the case's `family` field.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <type_traits>

#include "machine/sim/Family.h"

namespace zdtest {

// The family's short name as one word.
inline std::string familyWord(machine::sim::Family family) {
    std::string word = "Windows";
    for (char c : machine::sim::familyInfo(family).name)
        if (std::isalnum(static_cast<unsigned char>(c))) word += c;
    return word;
}

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        if constexpr (std::is_same_v<Case, machine::sim::Family>) {
            return familyWord(info.param);
        } else if constexpr (requires { info.param.name; }) {
            return info.param.name;
        } else {
            return familyWord(info.param.family);
        }
    }
};

}  // namespace zdtest

namespace machine::sim {
// Test output names a family by its short name ("98 SE"), not by its bytes.
inline void PrintTo(Family family, std::ostream* out) { *out << familyInfo(family).name; }
}  // namespace machine::sim
