// On Windows the fixed texts are STRINGTABLE resources of the module that
// holds the engine: Tarnwell.dll's own for the library, the executable's for
// a program that carries the engine inside.
#include "string_table.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace tarnwell {
namespace {

HMODULE engineModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&engineModule), &module);
    return module;
}

}  // namespace

// The resources are the table here.
void UseStringTable(std::span<const StringTableEntry>) {}

int LoadStringW(unsigned id, tw_wchar_t *buffer, int capacity)
{
    if (capacity <= 0)
        return 0;
    // The system leaves the buffer as it was when the module lacks the text.
    buffer[0] = 0;
    return ::LoadStringW(engineModule(), id, buffer, capacity);
}

}  // namespace tarnwell
