#include "program_arguments.h"

namespace tarnwell {

// Names on this system are bytes; they go to the seam as they came.
std::vector<std::string> ProgramArguments(int argc, char **argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace tarnwell
