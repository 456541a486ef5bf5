#pragma once
// Names for the cases of a table of tests (the fourth argument of
// INSTANTIATE_TEST_SUITE_P), made from the cases' own words, so that a
// test's name says which case it is. GoogleTest takes letters, digits and
// '_' only, and refuses two cases of one name when the program starts.

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

/// Letters and digits stay; every other run of characters becomes one '_',
/// none at either end. A text with neither letter nor digit is "none".
inline std::string CaseName(std::string_view text)
{
    std::string name;
    bool gap = false;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap && !name.empty())
                name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? "none" : name;
}

/// A command line as a name: "--ticks -3" is "ticks_minus_3", "+5" is
/// "plus_5", an empty command line "no_arguments".
inline std::string ArgumentsName(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return "no_arguments";
    std::string words;
    for (std::string_view argument : arguments) {
        if (argument.starts_with("--"))
            argument.remove_prefix(2);
        else if (argument.starts_with('-'))
            words += " minus ";
        else if (argument.starts_with('+'))
            words += " plus ";
        words += " ";
        words += argument;
    }
    return CaseName(words);
}

} // namespace test_support
