// Why a loader refused a database file: the first of its checks that failed.
// The slot table keeps it for each slot, so that a program can tell the user
// which file was refused and why.
#pragma once

#include <cstdint>

namespace tarnwell {

enum class LoadRefusal : uint8_t {
    None,
    // The file cannot be opened or read whole (absent, locked, 2 GiB or larger).
    Unreadable,
    // Shorter than its header.
    TooShort,
    // IPDB: the first four bytes are not the format's magic number.
    BadMagic,
    // IPDB: a version this engine does not read.
    UnknownVersion,
    // IPDB: an offset width outside 1 to 8 bytes or a key width above 127.
    BadWidths,
    // dBase: a record count, header length, record length or field length
    // outside its limits.
    BadLengths,
    // QQWry.dat: the index's last entry lies before its first.
    IndexReversed,
    // The index (IPDB, QQWry.dat) or the field descriptors (dBase) do not lie
    // inside the file.
    IndexOutsideFile,
    OutOfMemory,
};

// Records `reason` where the caller asked for it, and refuses.
inline bool Refuse(LoadRefusal *why, LoadRefusal reason)
{
    if (why)
        *why = reason;
    return false;
}

}  // namespace tarnwell
