/*
 * Checks a key-value store that commits its writes to an SQLite file and falls back to memory when
 * it has no usable file. Prefs is reached through static calls, so the tests share one store: the
 * fixture opens it on a temporary file before each of its tests and closes it afterwards, while
 * the memory tests call Close themselves. A second SQLite connection shows what has really reached
 * the file, and closing and reopening shows what survives.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <thread>

#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

using eng::Prefs;

namespace {

struct PrefsTest : ::testing::Test {
    test::LogCapture logs;
    test::TempDir dir;
    // Built from dir, so it must stay declared after it. The fixture does not create the data
    // folder, which leaves a missing parent folder to Open.
    std::filesystem::path file = dir / "data" / "prefs.db";
    void SetUp() override { ASSERT_TRUE(Prefs::Open(file)); }
    void TearDown() override { Prefs::Close(); }
};

// Reads a value with a separate connection, as another process would see it.
std::string ReadOutside(const std::filesystem::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    // Stays in place when the file, the table or the key cannot be read, so a failed lookup
    // differs from a stored value.
    std::string out = "<missing>";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
            // Length -1 binds the key up to its first zero byte, so this helper does not suit keys
            // with a zero byte inside.
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            // SQLite hands out numbers as text here, so a stored 3 compares equal to "3". The text
            // is copied into out before the statement that owns it is finalized.
            if (sqlite3_step(st) == SQLITE_ROW)
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    // SQLite may return a handle even when opening fails, so the close stands outside the check.
    // Closing a null handle does nothing.
    sqlite3_close(db);
    return out;
}

}  // namespace

TEST_F(PrefsTest, EachTypeReadsBackAndOtherTypesGiveTheDefault) {
    Prefs::SetInt("i", -123456);
    Prefs::SetFloat("f", 0.1f);
    Prefs::SetString("s", "text");
    // SQLite turns a NaN bound as a double into NULL, so infinity and NaN test the store's own
    // encoding of floats.
    Prefs::SetFloat("inf", std::numeric_limits<float>::infinity());
    Prefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());

    EXPECT_EQ(Prefs::GetInt("i"), -123456);
    EXPECT_EQ(Prefs::GetFloat("f"), 0.1f);  // exact: floats survive the trip
    EXPECT_EQ(Prefs::GetString("s"), "text");
    EXPECT_EQ(Prefs::GetFloat("inf"), std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself, so EXPECT_EQ could not pass here.
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("nan")));

    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        const char* asString;
    } cases[] = {
        {"i", -123456, 7.5f, "dflt"},
        {"f", 9, 0.1f, "dflt"},
        {"s", 9, 7.5f, "text"},
        {"missing", 9, 7.5f, "dflt"},
    };
    // Each key goes through the three getters with defaults 9, 7.5 and "dflt". For "f", GetFloat
    // gives 0.1 while GetInt gives 9: a value of another type is not converted.
    for (const auto& c : cases) {
        EXPECT_EQ(Prefs::GetInt(c.key, 9), c.asInt) << c.key;
        EXPECT_EQ(Prefs::GetFloat(c.key, 7.5f), c.asFloat) << c.key;
        EXPECT_EQ(Prefs::GetString(c.key, "dflt"), c.asString) << c.key;
    }
    EXPECT_EQ(Prefs::GetInt("missing"), 0);
    EXPECT_EQ(Prefs::GetString("missing"), "");

    // A key takes the type of its last write.
    Prefs::SetString("i", "now text");
    EXPECT_EQ(Prefs::GetInt("i", 5), 5);
    EXPECT_EQ(Prefs::GetString("i"), "now text");
}

TEST_F(PrefsTest, EveryWriteIsCommittedAndSurvivesReopening) {
    Prefs::SetInt("Step", 3);
    Prefs::SetString("FirstGameTime", "133485408000000000");
    Prefs::SetFloat("volume", 0.75f);
    // Another connection sees each write at once: nothing waits for a save or a close.
    EXPECT_EQ(ReadOutside(file, "Step"), "3");
    EXPECT_EQ(ReadOutside(file, "FirstGameTime"), "133485408000000000");

    Prefs::SetInt("Step", 4);
    EXPECT_EQ(ReadOutside(file, "Step"), "4");

    // Closing and reopening makes the values below come from the file and not from state kept in
    // the process.
    Prefs::Close();
    EXPECT_FALSE(Prefs::IsOpen());
    ASSERT_TRUE(Prefs::Open(file));
    EXPECT_TRUE(Prefs::IsOpen());
    EXPECT_EQ(Prefs::GetInt("Step"), 4);
    EXPECT_EQ(Prefs::GetString("FirstGameTime"), "133485408000000000");
    EXPECT_EQ(Prefs::GetFloat("volume"), 0.75f);
}

TEST_F(PrefsTest, SqlLookingKeysAndValuesAreStoredLiterally) {
    const std::string tricky[] = {
        "'; DROP TABLE prefs; --",
        "\" OR 1=1 --",
        "%",
        "_",
        "a'b",
        "HotResPackActivited1",
        "",
        std::string("nul\0inside", 10),
        "\xE4\xB8\xAD\xE6\x96\x87",
    };
    // Keys and values are the same nine strings, paired from opposite ends: key 0 gets string 8,
    // and key 4 gets itself.
    for (std::size_t i = 0; i < std::size(tricky); ++i) {
        Prefs::SetString(tricky[i], tricky[std::size(tricky) - 1 - i]);
    }
    // Reading starts after the last write, so two keys mistaken for one would show up as a wrong
    // value.
    for (std::size_t i = 0; i < std::size(tricky); ++i) {
        EXPECT_TRUE(Prefs::HasKey(tricky[i]));
        EXPECT_EQ(Prefs::GetString(tricky[i]), tricky[std::size(tricky) - 1 - i]);
    }
    // Pattern characters match only themselves.
    EXPECT_FALSE(Prefs::HasKey("x"));
    // If the key were used as a pattern, "%" would match every key and the two checks at the end
    // would fail.
    Prefs::DeleteKey("%");
    EXPECT_FALSE(Prefs::HasKey("%"));
    EXPECT_TRUE(Prefs::HasKey("_"));
    EXPECT_TRUE(Prefs::HasKey("a'b"));
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllLeaveEngineValues) {
    Prefs::SetInt("a", 1);
    Prefs::SetInt("b", 2);
    // Engine values live apart from the player's keys: HasKey does not see them and DeleteAll
    // leaves them.
    Prefs::SetEngineValue("device", "abc");
    EXPECT_FALSE(Prefs::HasKey("device"));

    Prefs::DeleteKey("a");
    Prefs::DeleteKey("never-there");
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_TRUE(Prefs::HasKey("b"));

    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("b"));
    EXPECT_EQ(Prefs::GetEngineValue("device"), "abc");

    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(file));
    EXPECT_FALSE(Prefs::HasKey("b"));
    EXPECT_EQ(Prefs::GetEngineValue("device"), "abc");
}

TEST_F(PrefsTest, WritesFromSeveralThreadsAllLand) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                Prefs::SetInt("k" + std::to_string(t) + "_" + std::to_string(i), t * 100 + i);
        });
    }
    // The threads must be joined before the reads, or a late write would look like a lost one.
    // Values are unique because i stays below 100 (thread 3, step 24 writes 324), and the default
    // -1 is never written.
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(Prefs::GetInt("k" + std::to_string(t) + "_" + std::to_string(i), -1), t * 100 + i);
}

TEST_F(PrefsTest, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    // The store lets go of the file before it is overwritten with 4096 bytes that are no SQLite
    // database.
    Prefs::Close();
    std::string junk(4096, 'x');
    dir.Write("data/prefs.db", junk);
    EXPECT_TRUE(Prefs::Open(file));
    EXPECT_TRUE(Prefs::IsOpen());
    EXPECT_EQ(dir.Read("data/prefs.db.corrupt"), junk);
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "damaged"));
    Prefs::SetInt("fresh", 1);
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(file));
    EXPECT_EQ(Prefs::GetInt("fresh"), 1);
}

TEST(PrefsMemoryTest, WithoutAFileTheStoreWorksInMemoryAndWarnsOnce) {
    test::LogCapture logs;
    // There is no fixture here, so this makes sure no file is open from before. The two writes
    // that follow must give one warning between them.
    Prefs::Close();
    Prefs::SetInt("a", 5);
    Prefs::SetString("b", "x");
    EXPECT_EQ(Prefs::GetInt("a"), 5);
    EXPECT_EQ(Prefs::GetString("b"), "x");
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_EQ(logs.Count("in memory"), 1);

    // Opening a file starts from that file, not from what was kept in memory.
    test::TempDir dir;
    ASSERT_TRUE(Prefs::Open(dir / "p.db"));
    EXPECT_FALSE(Prefs::HasKey("a"));
    Prefs::Close();
}

TEST(PrefsMemoryTest, UnusableFileFallsBackToMemory) {
    test::LogCapture logs;
    test::TempDir dir;
    dir.Write("blocker", "a file where a folder should be");
    // The parent in this path is a plain file, so no folder can be made there. Open reports the
    // failure, yet reads and writes go on working.
    EXPECT_FALSE(Prefs::Open(dir / "blocker" / "prefs.db"));
    EXPECT_FALSE(Prefs::IsOpen());
    Prefs::SetInt("still", 1);
    EXPECT_EQ(Prefs::GetInt("still"), 1);
    Prefs::Close();
}
