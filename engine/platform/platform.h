// What the engine needs from the operating system: the directory of the module
// that holds it, file paths in the system's 260-unit limit, and whole-file reads.
// PathCombineW and the 260-unit limit follow the platform calls they stand in
// for, as DllMain and LoadStringW do (slots.h, string_table.h).
#pragma once

#include "tarnwell.h"
#include "whole_file.h"

#include <cstddef>

namespace tarnwell {

constexpr int kMaxPath = 260;

// The directory of the shared library that contains the address `module`, or
// of the running executable when `module` is null.
bool GetModuleDirectory(const void *module, tw_wchar_t (&directory)[kMaxPath]);

// directory + "/" + name, within the 260-unit limit. Database names are matched
// without regard to case, as on the system the files come from: when the exact
// name is absent, a name in the directory that differs only in case is taken.
bool PathCombineW(tw_wchar_t (&out)[kMaxPath], const tw_wchar_t *directory, const tw_wchar_t *name);

// The file's whole content followed by `padding` zero bytes, as
// ReadWholeOpenFile reads it; kFailed too when it cannot be opened or is not
// a regular file.
FileRead ReadWholeFile(const tw_wchar_t *path, std::size_t padding, ImageBytes &content);

}  // namespace tarnwell
