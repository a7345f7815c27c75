// Loading, reloading and counting: what each reload leaves in the slots.
#include "slots.h"
#include "../fixtures/dbf_writer.h"
#include "../fixtures/ipdb_writer.h"
#include "../fixtures/qqwry_writer.h"
#include "engine_fixture.h"
#include "platform.h"
#include "whole_file.h"

#include <filesystem>
#include <future>
#include <memory>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace testing_support;

namespace {

class Slots : public EngineTest {};

TEST_F(Slots, PathFormsLoadIntoEverySelectedSlot)
{
    const auto dbf =
        fixtures::makeDbf(fixtures::kMyIpFields,
                          {{{"001.000.000.000", "001.000.000.255", "", "", "a", ""}},
                           {{"", "", "20010DB800000000", "20010DB800000000", "b", ""}},
                           {{"002.000.000.000", "002.000.000.255", "FE80000000000000", "FE80000000000000", "c", ""}}});
    EXPECT_EQ(load(DB_MYIP_V4 | DB_MYIP_V6, "MyIP.dbf", dbf), 9u);
    EXPECT_EQ(GetRecordCount(DB_MYIP_V4), 2u);
    EXPECT_EQ(GetRecordCount(DB_MYIP_V6), 2u);
    EXPECT_EQ(GetRecordCount(DB_MYIP_V4 | DB_MYIP_V6), 4u);
    EXPECT_EQ(GetRecordCount(0), 0u);

    const std::string path = (dir.path() / "MyIP.dbf").string();
    const tarnwell::WideString widePath = utf16(path);
    EXPECT_EQ(ReloadDatabaseWithPathW(DB_MYIP_V4, widePath.c_str()), 1u);
    EXPECT_EQ(ReloadDatabaseWithPathW(DB_MYIP_V4, nullptr), 0u);
    EXPECT_EQ(ReloadDatabaseWithPathA(DB_MYIP_V4, nullptr), 0u);
    EXPECT_EQ(ReloadDatabaseWithPathA(0xFFFFFFE0u, path.c_str()), 0u) << "bits above the five slots select nothing";
}

TEST_F(Slots, CountsComeFromTheFiles)
{
    auto ipdb = fixtures::makeIpdb({{1, "a", "b"}, {2, "c", "d"}, {3, "e", "f"}});
    EXPECT_EQ(load(DB_QQWRY_DB, "QQWry.db", ipdb), DB_QQWRY_DB);
    EXPECT_EQ(GetRecordCount(DB_QQWRY_DB), 3u);
    EXPECT_EQ(load(DB_QQWRY_DAT, "QQWry.dat", fixtures::makeQQWry({{1, "a", ""}, {5, "b", ""}})), DB_QQWRY_DAT);
    EXPECT_EQ(GetRecordCount(DB_QQWRY_DAT), 2u);
    EXPECT_EQ(GetRecordCount(DB_QQWRY_DAT | DB_QQWRY_DB | 0x100), 5u) << "bits above 7 are ignored";
}

// A rejected or missing file leaves the slot not loaded but keeps the count
// of its last good load; no other slot changes.
TEST_F(Slots, FailedLoadsKeepCountsAndOtherSlots)
{
    ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db", fixtures::makeIpdb({{ipv4(1, 0, 0, 0), "one", ""}})), DB_QQWRY_DB);
    ASSERT_EQ(load(DB_QQWRY_DAT, "QQWry.dat", fixtures::makeQQWry({{0, "dat", ""}})), DB_QQWRY_DAT);

    auto badMagic = fixtures::makeIpdb({{1, "a", ""}, {2, "b", ""}});
    badMagic[0] = 'i';
    for (const auto &bad : {badMagic, std::vector<uint8_t>(31, 0)}) {
        EXPECT_EQ(load(DB_QQWRY_DB, "bad.db", bad), 0u);
        EXPECT_EQ(GetRecordCount(DB_QQWRY_DB), 1u);
        EXPECT_EQ(GetRecordCount(DB_QQWRY_DAT), 1u);
        WideResult r;
        LookupAddressIntV4W(ipv4(1, 0, 0, 0), &r.record);
        EXPECT_EQ(r.countryText(), "dat") << "QQWry.db is skipped, QQWry.dat answers";
    }
}

// Detaching gives back every image, table and row, and leaves an engine that
// attaches again.
TEST_F(Slots, DetachFreesEverything)
{
    const auto dbf =
        fixtures::makeDbf(fixtures::kMyIpFields,
                          {{{"001.000.000.000", "001.000.000.255", "20010DB800000000", "20010DB800000000", "a", ""}}});
    ASSERT_EQ(load(DB_MYIP_V4 | DB_MYIP_V6, "MyIP.dbf", dbf), DB_MYIP_V4 | DB_MYIP_V6);
    ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db", fixtures::makeIpdb({{1, "a", "b"}})), DB_QQWRY_DB);
    ASSERT_EQ(load(DB_QQWRY_DAT, "QQWry.dat", fixtures::makeQQWry({{1, "a", ""}})), DB_QQWRY_DAT);
    ASSERT_EQ(load(DB_SIXLODE, "Sixlode.db", fixtures::makeIpdb({{1, "c", "d"}}, 8)), DB_SIXLODE);

    tarnwell::DetachEngine();
    const tarnwell::Snapshot &slots = tarnwell::engine().snapshot.current();
    for (int slot = 0; slot < tarnwell::kSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(slots.slotContent[slot], nullptr);
        EXPECT_EQ(slots.slotLoaded[slot], 0u);
    }

    tarnwell::AttachEngine(tarnwell::LibraryStrings());
    EXPECT_EQ(load(DB_QQWRY_DB, "QQWry.db", fixtures::makeIpdb({{1, "again", ""}})), DB_QQWRY_DB);
    WideResult r;
    LookupAddressIntV4W(1, &r.record);
    EXPECT_EQ(r.countryText(), "again");
}

#ifndef _WIN32
// Only a regular file is read. A FIFO under a database's name would hold its
// reload in the open until something writes to it, and with a reload that
// held the lock, every lookup of every slot. Each reload and a lookup of
// another slot run beside the test; a stuck reload is let go through a writer
// end, so that the test fails rather than hangs.
TEST_F(Slots, ReloadsReadOnlyRegularFilesAndNeverWaitForOne)
{
    ASSERT_EQ(load(DB_QQWRY_DB, "QQWry.db", fixtures::makeIpdb({{0, "one", ""}})), DB_QQWRY_DB);
    ASSERT_EQ(load(DB_SIXLODE, "Sixlode.db", fixtures::makeIpdb({{0, "six", ""}}, 8)), DB_SIXLODE);
    const std::string fifo = (dir.path() / "fifo.db").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder.db");

    for (const std::string name : {"fifo.db", "folder.db"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir.path() / name).string();
        auto reload = std::async(std::launch::async, [&] { return ReloadDatabaseWithPathA(DB_SIXLODE, path.c_str()); });
        auto lookup = std::async(std::launch::async, [] {
            WideResult r;
            LookupAddressIntV4W(ipv4(1, 2, 3, 4), &r.record);
            return r.countryText();
        });
        const auto bound = std::chrono::seconds(60);
        const bool finished =
            reload.wait_for(bound) == std::future_status::ready && lookup.wait_for(bound) == std::future_status::ready;
        if (!finished)
            close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        EXPECT_TRUE(finished);
        EXPECT_EQ(reload.get(), 0u);
        EXPECT_EQ(lookup.get(), "one");
        EXPECT_EQ(tarnwell::DatabaseLoadCheck(DB_SIXLODE), tarnwell::LoadCheck::kPassed) << "not read, not refused";
        EXPECT_EQ(GetRecordCount(DB_SIXLODE), 1u) << "the count of the last load stays";
    }
}

// A file's name matched without regard to case only by a regular file: a
// directory of such a name sorts first and must not hide the database.
TEST_F(Slots, OnlyARegularFileAnswersToAnotherCase)
{
    std::filesystem::create_directory(dir.path() / "QQWRY.DAT");
    dir.write("QQWry.Dat", fixtures::makeQQWry({{0, "dat", ""}}));
    const tarnwell::WideString directory = utf16(dir.path().string());
    tw_wchar_t path[tarnwell::kMaxPath];
    ASSERT_TRUE(tarnwell::PathCombineW(path, directory.c_str(), u"QQWry.dat"));
    EXPECT_EQ(std::u16string(path), utf16((dir.path() / "QQWry.Dat").string()));
}
#endif

// A file rewritten in place while a reload reads it would mix two editions;
// the reading is repeated until the file stays as it was from start to end.
int stampCalls = 0;
int settleAfter = 0;  // calls after which the stamp stops changing
bool changingStamp(std::FILE *, tarnwell::FileStamp &stamp)
{
    const int call = stampCalls++;
    stamp = {0, static_cast<uint64_t>(call < settleAfter ? call : settleAfter), 0};
    return true;
}

TEST(WholeFile, ReadAgainUntilTheFileHoldsStill)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    std::fputs("edition", file.get());
    using enum tarnwell::FileRead;
    const struct {
        int settle;
        tarnwell::FileRead read;
        int stamps;  // one before and one after each reading
    } cases[] = {{0, kRead, 2}, {3, kRead, 6}, {10, kChanging, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settle);
        stampCalls = 0;
        settleAfter = c.settle;
        tarnwell::ImageBytes content;
        EXPECT_EQ(tarnwell::ReadWholeOpenFile(file.get(), 2, changingStamp, content), c.read);
        if (c.read == kRead) {
            EXPECT_EQ(std::string(content.begin(), content.end()), std::string("edition\0\0", 9));
        }
        EXPECT_EQ(stampCalls, c.stamps);
    }
}

TEST_F(Slots, ReloadMasksAreCutToTheFiveSlots)
{
    EXPECT_EQ(ReloadDatabaseEx(0), 0u);
    EXPECT_EQ(ReloadDatabaseEx(0x20), 0u);
}

// The module directory of a test program holds no databases; the shared
// library test loads them from a directory of its own.
TEST_F(Slots, ReloadFromTheModuleDirectoryFindsNothingHere)
{
    EXPECT_EQ(ReloadDatabase(), 0u);
}

}  // namespace
