// The store as a real SQLite file.
#include "corrections_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

namespace site {
namespace {

class SiteCorrectionsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("site-store-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "corrections.sqlite").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static Correction Make(const char *start, const char *country, const char *local, const char *note)
    {
        const CorrectionCheck check = CheckCorrection({start, "", country, local, note});
        return *check.correction;
    }

    std::filesystem::path folder;
    std::string path;
};

TEST_F(SiteCorrectionsStore, RowsKeepTheirTextsExactlyAndSurviveReopening)
{
    std::string error;
    {
        auto store = CorrectionsStore::Open(path, error);
        ASSERT_TRUE(store) << error;
        // Texts that would break a statement built by pasting stay data.
        EXPECT_EQ(
            store->Add(Make("1.2.3.0/24", "中国'); DROP TABLE corrections;--", "电信 \"x\"", "n'\n2"), "192.0.2.7"), 1);
        EXPECT_EQ(store->Add(Make("2001:db8::/48", "文档", "", ""), "2001:db8::9"), 2);
    }
    auto store = CorrectionsStore::Open(path, error);
    ASSERT_TRUE(store) << error;
    EXPECT_TRUE(store->IntegrityOk());
    const std::vector<StoredCorrection> rows = store->List("all");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].start, "1.2.3.0");
    EXPECT_EQ(rows[0].end, "1.2.3.255");
    EXPECT_EQ(rows[0].country, "中国'); DROP TABLE corrections;--");
    EXPECT_EQ(rows[0].local, "电信 \"x\"");
    EXPECT_EQ(rows[0].note, "n'\n2");
    EXPECT_EQ(rows[0].client, "192.0.2.7");
    EXPECT_EQ(rows[0].status, "new");
    EXPECT_EQ(rows[0].received.size(), 20u);
    EXPECT_EQ(rows[1].end, "2001:db8:0:ffff:ffff:ffff:ffff:ffff");

    EXPECT_TRUE(store->SetStatus(2, "accepted"));
    EXPECT_FALSE(store->SetStatus(3, "accepted"));
    EXPECT_FALSE(store->SetStatus(1, "bogus"));
    EXPECT_EQ(store->List("accepted").size(), 1u);
    EXPECT_EQ(store->List("new").size(), 1u);
    EXPECT_EQ(store->List("rejected").size(), 0u);

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt *mode = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(db);
}

// Read-only opening reads what is there, changes nothing and makes nothing.
TEST_F(SiteCorrectionsStore, ReadOnlyOpeningNeverWrites)
{
    std::string error;
    EXPECT_FALSE(CorrectionsStore::Open(path, error, CorrectionsStore::Access::ReadOnly));
    EXPECT_NE(error, "");
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        auto store = CorrectionsStore::Open(path, error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->Add(Make("1.2.3.4", "中国", "", "kept"), "192.0.2.7"));
    }
    auto reader = CorrectionsStore::Open(path, error, CorrectionsStore::Access::ReadOnly);
    ASSERT_TRUE(reader) << error;
    ASSERT_EQ(reader->List("all").size(), 1u);
    EXPECT_EQ(reader->List("all")[0].note, "kept");
    EXPECT_FALSE(reader->Add(Make("1.2.3.5", "中国", "", ""), "192.0.2.8"));
    EXPECT_FALSE(reader->SetStatus(1, "accepted"));
    EXPECT_EQ(reader->List("new").size(), 1u);
}

TEST_F(SiteCorrectionsStore, AnUnusableFileIsReported)
{
    std::string error;
    EXPECT_FALSE(CorrectionsStore::Open((folder / "missing" / "x.sqlite").string(), error));
    EXPECT_NE(error, "");
    std::filesystem::create_directories(folder / "a-folder");
    error.clear();
    EXPECT_FALSE(CorrectionsStore::Open((folder / "a-folder").string(), error));
    EXPECT_NE(error, "");
}

}  // namespace
}  // namespace site
