// The engine's typed face, for the programs that carry it inside (Quillet,
// both Ostrel faces, the site): what a lookup found and in which slot, and
// what each slot holds. The shared library's 26 C exports answer from the
// same lookups; this header is no part of the library, whose interface stays
// tarnwell.h.
#pragma once

#include "ip_address.h"
#include "load_check.h"
#include "tarnwell.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwell {

enum class LookupStatus : std::uint8_t {
    // A database of the address's family holds it (a user's range of
    // MyIP.dbf or a range of the family's database) and names a place.
    kFound,
    // The family's database is loaded but has no range for the address
    // (below its first range), or a record it cannot read: the texts are
    // empty. Or the range that holds it names nothing: its country text is
    // empty, or 未知数据, which dbconvert's list mode writes for the stretches
    // no list names: the texts are the range's.
    kNotFound,
    // No database of the family is loaded (MyIP.dbf's ranges alone do not
    // count: an address outside them is answered as with none). The texts
    // are the engine's IDS_UNKNOWN_DATA and an empty local text, as the C
    // lookups answer; IDS_UNKNOWN_DATA is empty in a program that never ran
    // the attach entry (AttachEngine), which then writes its own.
    kNoDatabase,
};

// One lookup's answer, its texts in UTF-8 (std::string) or UTF-16
// (std::u16string): the texts of the W lookups, cut as those are to 255
// UTF-16 units, then converted.
template <class Text>
struct LookupResult {
    LookupStatus status = LookupStatus::kNoDatabase;
    // The DB_* bit of the slot that answered (kFound) or that found nothing
    // (kNotFound); 0 for kNoDatabase.
    std::uint32_t database = 0;
    Text country;
    Text local;
};

// The address's answer through the engine's order of precedence, exactly as
// the C lookups give it (an IPv6 address that carries an IPv4 one answers as
// that IPv4 address). Safe from any thread; takes no lock and never waits for
// a reload, which it sees whole or not at all.
LookupResult<std::string> LookupUtf8(const IpAddress &address);
LookupResult<std::u16string> LookupUtf16(const IpAddress &address);

// The text read as LookupAddressW reads it (short IPv4 forms, anything that
// is not IPv6 taken as IPv4), then looked up; for a program that looks up
// what its user typed as the C lookups would. A null text is read as empty.
LookupResult<std::u16string> LookupTextUtf16(const tw_wchar_t *text);

// One row of the engine's slot table, the one list of the databases: every
// program and test that names their files derives them from it. The first
// three column names are the system's own.
struct SlotTableEntry {
    std::uint32_t slotMask;      // the DB_* bit that selects the slot
    std::uint32_t slotType;      // DBTYPE_* family and format of its file
    const tw_wchar_t *fileName;  // its file in the module directory
    // The address whose location in the file is its edition: the top of the
    // family's space, which no real range uses.
    IpAddress editionAddress;
};

// Every slot's row, in the order of the table (MyIP.dbf fills two slots, one
// for each family): fixed, so read without the lock and before any attach.
std::span<const SlotTableEntry> SlotTable();

// One slot of the engine's table, as its latest reload left it.
template <class Text>
struct CatalogueEntry {
    Text fileName;  // as the reloads look for it in the module's directory
    Family family;
    std::uint32_t database;  // its DB_* bit
    bool loaded;
    std::uint64_t recordCount;  // 0 when not loaded
    // Each database stores its edition as the location of an address at the
    // top of its family's space that no real range uses.
    IpAddress editionAddress;
    // The slot's own answer for editionAddress, no other slot consulted;
    // kNoDatabase when the slot is not loaded.
    LookupResult<Text> edition;
    // Why the load check refused the slot's latest file; kPassed when it
    // loaded, or was absent or unreadable (the engine cannot tell those two
    // apart).
    LoadCheck refusal;
};

// Every slot, in the order of the slot table. MyIP.dbf fills two slots, one
// for each family. Takes the engine's lock for a moment, so that the slots,
// counts and refusals are those of one reload.
std::vector<CatalogueEntry<std::string>> CatalogueUtf8();
std::vector<CatalogueEntry<std::u16string>> CatalogueUtf16();

}  // namespace tarnwell
