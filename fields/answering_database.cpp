#include "answering_database.h"

#include "tarnwell.h"

namespace tarnwell {

uint32_t AnsweringDatabase(bool ipv4Answer, uint32_t loadedMask)
{
    if (ipv4Answer) {
        // The engine asks QQWry.db when it is loaded, and QQWry.dat only without it.
        if (loadedMask & DB_QQWRY_DB)
            return DB_QQWRY_DB;
        if (loadedMask & DB_QQWRY_DAT)
            return DB_QQWRY_DAT;
        return loadedMask & DB_MYIP_V4;
    }
    if (loadedMask & DB_SIXLODE)
        return DB_SIXLODE;
    return loadedMask & DB_MYIP_V6;
}

}  // namespace tarnwell
