// The database a program outside the engine takes to have answered: the
// engine's order over the slots that are loaded, per family.
#include "answering_database.h"
#include "tarnwell.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    bool ipv4Answer;
    uint32_t loaded;
    uint32_t expected;
};

const Case kCases[] = {
    {true, DB_ALL, DB_QQWRY_DB},
    {true, DB_QQWRY_DAT | DB_MYIP_V4 | DB_SIXLODE, DB_QQWRY_DAT},
    {true, DB_MYIP_V4 | DB_MYIP_V6 | DB_SIXLODE, DB_MYIP_V4},
    {true, DB_SIXLODE | DB_MYIP_V6, 0},
    {false, DB_ALL, DB_SIXLODE},
    {false, DB_MYIP_V4 | DB_MYIP_V6 | DB_QQWRY_DB, DB_MYIP_V6},
    {false, DB_QQWRY_DB | DB_QQWRY_DAT | DB_MYIP_V4, 0},
    {false, 0, 0},
};

TEST(AnsweringDatabase, FollowsTheEngineOrderAmongTheLoadedSlots)
{
    for (const Case &c : kCases)
        EXPECT_EQ(tarnwell::AnsweringDatabase(c.ipv4Answer, c.loaded), c.expected)
            << "ipv4 " << c.ipv4Answer << ", loaded " << c.loaded;
}

}  // namespace
