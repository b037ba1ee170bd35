#pragma once
// The words that start a program of this build: empty on the build machine, the emulator and its
// options when the build is for another processor (VOR_TEST_EMULATOR, from the build).
// Tests that start the client, the tools or themselves as a child put these in front.
#include <sstream>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> EmulatorWords() {
    std::vector<std::string> words;
    std::istringstream in(VOR_TEST_EMULATOR);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The same for a shell command line, with a trailing space when not empty.
inline std::string EmulatorCommand() {
    std::string line;
    for (const std::string& w : EmulatorWords()) line += w + " ";
    return line;
}

}  // namespace test
