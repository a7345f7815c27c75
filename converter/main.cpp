// dbconvert: turns the QQWry.dat of the current directory into qqwry.db, by
// way of the range list out-qqwry.txt. It takes no arguments.
#include "stages.h"

#include <iostream>

int main()
{
#ifdef _WIN32
    const auto fs = tarnwell::MakeWindowsFileSystem();
#else
    const auto fs = tarnwell::MakePosixFileSystem();
#endif
    tarnwell::Console console{std::cout, std::cerr};
    return tarnwell::RunConverter(*fs, console);
}
