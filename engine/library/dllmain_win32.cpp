// The library's entry point on Windows: the loader calls it as it maps and
// unmaps Tarnwell.dll.
#include "slots.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    // At process exit (reserved set) the other threads are already gone, one
    // of them perhaps holding the engine's lock; the system frees the memory.
    if (reason == DLL_PROCESS_DETACH && reserved)
        return TRUE;
    // The system's reason codes are the engine's: 1 attach, 0 detach. The
    // fixed texts are the library's STRINGTABLE resource.
    return tarnwell::DllMain(module, reason, reserved);
}
