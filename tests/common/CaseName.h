#pragma once
// The name of a parameterised test's case, for INSTANTIATE_TEST_SUITE_P and for test output: a
// case's own `name` field when it has one; else its Windows family ("Windows98SE",
// "Windows2000SP3"), the parameter itself or the case's `family` field. A table's struct prints
// by that name too (a hidden friend: `friend void PrintTo(const Case& c, std::ostream* out) {
// zdtest::printCase(c, out); }`), not by its bytes.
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

template <class Case>
std::string caseName(const Case& c) {
    if constexpr (std::is_same_v<Case, machine::sim::Family>) {
        return familyWord(c);
    } else if constexpr (requires { c.name; }) {
        return c.name;
    } else {
        return familyWord(c.family);
    }
}

template <class Case>
void printCase(const Case& c, std::ostream* out) {
    *out << caseName(c);
}

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return caseName(info.param);
    }
};

}  // namespace zdtest

namespace machine::sim {
// Test output names a family by its short name ("98 SE"), not by its bytes.
inline void PrintTo(Family family, std::ostream* out) { *out << familyInfo(family).name; }
}  // namespace machine::sim
