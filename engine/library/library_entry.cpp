// The shared library's attach and detach: the loader runs these as it maps and
// unmaps the library, as the system's DLL entry point would be called.
#include "library_strings.h"
#include "slots.h"
#include "string_table.h"

namespace {

__attribute__((constructor)) void attach()
{
    tarnwell::UseStringTable(tarnwell::LibraryStrings());
    // Any address inside the library names it: its directory holds the databases.
    tarnwell::DllMain(reinterpret_cast<const void *>(&attach), tarnwell::DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void detach()
{
    tarnwell::DllMain(reinterpret_cast<const void *>(&attach), tarnwell::DLL_PROCESS_DETACH, nullptr);
}

}  // namespace
