#pragma once

#include <cctype>
#include <string>

namespace brindlecap::test {

// A GoogleTest parameter name from free text: letters and digits kept,
// everything else turned into '_', and the row index added so that names
// stay unique. Use as INSTANTIATE_TEST_SUITE_P's name generator:
//   [](const auto &info) { return caseName(info.param.name, info.index); }
inline std::string caseName(const std::string &text, size_t index)
{
    std::string name;
    for (char c : text)
        name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name + "_" + std::to_string(index);
}

} // namespace brindlecap::test
