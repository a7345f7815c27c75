// The command line as Windows keeps it: wide text, which the narrow argv has
// already passed through the ANSI code page and lost what that cannot hold.
// Both forms follow argv's convention, the program's name first, so that a
// program drops it the same way whichever form it reads.
#pragma once

#include <string>
#include <vector>

namespace tarnwell {

// The arguments as the system split them, program name first.
std::vector<std::wstring> WideCommandLine();

// The same arguments in UTF-8.
std::vector<std::string> Utf8CommandLine();

}  // namespace tarnwell
