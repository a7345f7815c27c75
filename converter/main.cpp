// dbconvert: turns the QQWry.dat of the current directory into qqwry.db, by
// way of the range list out-qqwry.txt. It takes no arguments.
#include "stages.h"

#include <iostream>
#include <new>

int main()
{
#ifdef _WIN32
    const auto fs = tarnwell::MakeWindowsFileSystem();
#else
    const auto fs = tarnwell::MakePosixFileSystem();
#endif
    tarnwell::Console console{std::cout, std::cerr};
    try {
        return tarnwell::RunConverter(*fs, console);
    } catch (const std::bad_alloc &) {
        // Every output goes to a temporary file first, so nothing half-written
        // has taken the place of a good file.
        std::cout.flush();
        std::cerr << "dbconvert: out of memory; no output file was replaced\n";
        return 1;
    }
}
