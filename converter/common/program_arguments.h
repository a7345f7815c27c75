// The program's arguments as UTF-8, the form in which the file-system seam
// takes names.
#pragma once

#include <string>
#include <vector>

namespace tarnwell {

// Without the program's own name.
std::vector<std::string> ProgramArguments(int argc, char **argv);

}  // namespace tarnwell
