// Whole-file reads and safe replacement of the converter's files, on top of
// the FileSystem seam. Failures come back as a message for the user that
// names the file.
#pragma once

#include "file_system.h"

#include <string>
#include <string_view>

namespace tarnwell {

// The name under which `name` lies in the current directory. The converter's
// files were named on a system that ignores case, so "QQWry.dat" must be found
// as "qqwry.dat" and a new "qqwry.db" must replace an old "QQWry.db" rather
// than sit beside it. An exact match wins; without any match, `name` itself.
std::string FindFileName(FileSystem &fs, std::string_view name);

// Reads the whole file; a file shorter than its size promised is a failure.
// `error.missing` tells a file that is not there from one that cannot be read.
bool ReadWholeFile(FileSystem &fs, const std::string &path, std::string &bytes, FileError &error);

// Writes `bytes` to a new file beside `path` and renames it over `path` once
// every byte is on the disk, so that `path` holds either its old content or
// the whole new one, never a part of it.
bool ReplaceFile(FileSystem &fs, const std::string &path, std::string_view bytes, FileError &error);

}  // namespace tarnwell
