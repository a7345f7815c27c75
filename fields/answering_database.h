// Which database answered an address, for a program that looks up through
// tarnwell.h alone: the C interface gives the two texts, not the slot they
// came from.
#pragma once

#include <cstdint>

namespace tarnwell {

// The DB_* bit of the database taken to have answered, from the family the
// engine answered the address in and the slots loaded (a mask of DB_* bits):
// QQWry.db, else QQWry.dat, for IPv4 (IPv6 addresses that carry an IPv4 one
// included); Sixlode.db for IPv6; MyIP.dbf's slot of the family when it is
// the only one loaded; 0 when none is. MyIP.dbf's ranges come first in the
// engine's order, but nothing outside it tells whether one of them held the
// address, so the family's database stands for them where it is loaded: the
// fields then differ only for a user's text written as a range list's
// ("AS4134 ...") inside QQWry.db or Sixlode.db's family, whose AS is read.
uint32_t AnsweringDatabase(bool ipv4Answer, uint32_t loadedMask);

}  // namespace tarnwell
