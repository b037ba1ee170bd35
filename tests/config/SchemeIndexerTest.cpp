/*
 * Exercises the table loaders from raw bytes to rows found by ID. A test puts file contents into
 * MemoryTables, either encoded by protoc or built by hand with the wire helpers, then calls Load()
 * on a scheme and inspects GetItem(), the read counts and the captured log lines. Hand-made bytes
 * serve for cases that need exact control, such as truncated rows, packed lists and unknown
 * fields. The in-memory reader and the log writer are installed for the whole process, so they
 * must exist before Load() and stay alive through it. The last tests cover SchemeCenter and
 * config::LoadTable, which decodes without an index.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.hpp"
#include "config/tables/AnimationEventSet.pb.h"
#include "src/config/CreatureScheme.hpp"
#include "src/config/MonsterScheme.hpp"
#include "src/config/SchemeCenter.hpp"
#include "src/config/SkillScheme.hpp"
#include "src/config/SkillVocationScheme.hpp"

namespace {

using config_test::CapturedLog;
using config_test::MemoryTables;
using config_test::RunProtoc;

// Wire helpers for hand-made rows.
std::string Varint(std::uint64_t v) {
    // Emits seven bits at a time, lowest first, with the top bit set on every byte but the last.
    // For 300 the loop writes 0xAC (44 with the top bit), leaving 2, which becomes the final byte
    // 0x02. Zero skips the loop and still gives one byte.
    std::string out;
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
    return out;
}
std::string Key(int field, int wireType) {
    // The shift binds tighter than the bitwise or, so the wire type fills the low three bits.
    // Field 25 with wire type 2 gives 202, written as 0xCA 0x01.
    return Varint(static_cast<std::uint64_t>(field) << 3 | wireType);
}
std::string IntField(int field, std::int64_t v) {
    // The 64-bit parameter sign-extends negative values before the cast, so -1 becomes ten bytes,
    // the form protobuf uses for a negative int32.
    return Key(field, 0) + Varint(static_cast<std::uint64_t>(v));
}
std::string Bytes(int field, const std::string& payload) {
    // Wire type 2 is shared by strings, nested messages and packed lists, so this one helper
    // builds all three.
    return Key(field, 2) + Varint(payload.size()) + payload;
}
std::string Row(const std::string& fields) {
    // A row is one element of items, field 1 of the table root. Repeated elements simply follow
    // one another, so joining the results of Row() gives a whole file.
    return Bytes(1, fields);
}

TEST(SchemeIndexer, TableWrittenByProtocReadsBackThroughTheIndex) {
    MemoryTables tables;
    CapturedLog log;
    // The map is case-sensitive: the loader asks for "skill", although its log line says
    // "Skill.pb".
    tables.files["skill"] = RunProtoc("--encode=schemes.Skill", R"(
        items { ID: 1001 Name: "突刺" AttackAnimation: "pg1" DamageParameter1: 2 DamageParameter2: 2.5
                DamageParameter3: 3 DamageParameter4: 1 SkillStyle: 1 StopByRun: true AttackEffect: "0"
                CastEffectType: -3 CameraActionID: 67 }
        items { ID: -7 BehitAnimation: "behit2" CanMove: true AttackEffect2: "fx/a/b" AttackEffectBone2: "root" }
    )");
    SkillScheme skills;
    ASSERT_TRUE(skills.Load());

    const schemes::Skill::Item* row = skills.GetItem(1001);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name(), "突刺");
    EXPECT_EQ(row->attackanimation(), "pg1");
    EXPECT_EQ(row->damageparameter1(), 2);
    EXPECT_FLOAT_EQ(row->damageparameter2(), 2.5f);
    EXPECT_FLOAT_EQ(row->damageparameter3(), 3.0f);
    EXPECT_EQ(row->damageparameter4(), 1);
    EXPECT_EQ(row->skillstyle(), 1);
    EXPECT_TRUE(row->stopbyrun());
    EXPECT_FALSE(row->canmove());
    EXPECT_EQ(row->attackeffect(), "0");
    EXPECT_EQ(row->casteffecttype(), -3);  // a negative varint takes ten bytes
    EXPECT_EQ(row->cameraactionid(), 67);

    const schemes::Skill::Item* negative = skills.GetItem(-7);
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(negative->behitanimation(), "behit2");
    EXPECT_TRUE(negative->canmove());
    EXPECT_EQ(negative->attackeffect2(), "fx/a/b");
    EXPECT_EQ(negative->attackeffectbone2(), "root");
    // Absent fields read as their defaults.
    EXPECT_EQ(negative->name(), "");
    // A value equal to the default and an absent field read the same through these getters.
    EXPECT_EQ(negative->damageparameter1(), 0);
    EXPECT_EQ(negative->delayrate(), 0.0f);
    EXPECT_FALSE(negative->stopbyrun());

    // An ID without a row gives null, not a row of defaults.
    EXPECT_EQ(skills.GetItem(1002), nullptr);
    // A successful load writes exactly one line, and its level is Warning.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, eng::LogType::Warning);
    EXPECT_EQ(log.lines[0].second, "Skill.pb加载完毕");
}

TEST(SchemeIndexer, EachIndexerReadsItsOwnFileAndWritesItsOwnLine) {
    MemoryTables tables;
    CapturedLog log;
    tables.files["SkillVocation"] =
        RunProtoc("--encode=schemes.SkillVocation",
                  "items { ID: 101 Combo1: 1001 Combo2: 1002 Combo3: 1003 VocationAttack4: 1014 Angry: 1021 "
                  "SkillAttackFrameID: 5 SkillAttackFrameID: -6 AttackType: 17 }");
    tables.files["Creature"] =
        RunProtoc("--encode=schemes.Creature", "items { ID: 3 Prefab: \"model/wolf\" ColorA: 0.5 RotZ: 90 }");
    // The two adjacent literals join into one text with two rows; the second carries nothing but
    // its ID, to check the defaults further down.
    tables.files["Monster"] =
        RunProtoc("--encode=schemes.Monster",
                  "items { ID: 2001 CreatureID: 3 AI: 1 AI: 2 InterruptAttack: true KillTips: 59 }"
                  "items { ID: 2002 }");

    SkillVocationScheme vocations;
    CreatureScheme creatures;
    MonsterScheme monsters;
    // The order of these three loads fixes the order of the log lines compared at the end.
    ASSERT_TRUE(vocations.Load());
    ASSERT_TRUE(creatures.Load());
    ASSERT_TRUE(monsters.Load());

    const auto* vocation = vocations.GetItem(101);
    ASSERT_NE(vocation, nullptr);
    EXPECT_EQ(vocation->combo3(), 1003);
    EXPECT_EQ(vocation->vocationattack4(), 1014);
    EXPECT_EQ(vocation->angry(), 1021);
    // Copied into a vector so that order, length and the negative element are compared in one
    // step.
    EXPECT_EQ(std::vector<int>(vocation->skillattackframeid().begin(), vocation->skillattackframeid().end()),
              (std::vector<int>{5, -6}));
    EXPECT_EQ(vocation->attacktype(), 17);

    const auto* creature = creatures.GetItem(3);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->prefab(), "model/wolf");
    EXPECT_FLOAT_EQ(creature->colora(), 0.5f);
    EXPECT_FLOAT_EQ(creature->rotz(), 90.0f);

    const auto* wolf = monsters.GetItem(2001);
    ASSERT_NE(wolf, nullptr);
    EXPECT_EQ(wolf->ai_size(), 2);
    EXPECT_TRUE(wolf->interruptattack());
    EXPECT_EQ(wolf->killtips(), 59);
    const auto* bare = monsters.GetItem(2002);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->ai_size(), 0);
    EXPECT_EQ(bare->name(), "");
    EXPECT_EQ(bare->headimg(), "");
    EXPECT_EQ(bare->showheadlife(), "");
    EXPECT_FALSE(bare->interruptattack());

    std::vector<std::string> lines;
    for (const auto& [type, line] : log.lines) {
        EXPECT_EQ(type, eng::LogType::Warning);
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"SkillVocation.pb加载完毕", "Creature.pb加载完毕",
                                               "Monster.pb加载完毕"}));
}

TEST(SchemeIndexer, EmptyFileIsATableWithoutRows) {
    MemoryTables tables;
    CapturedLog log;
    // Zero bytes are a valid protobuf message with no fields set, so this differs from a missing
    // file, which raises TableError.
    tables.files["skill"] = "";
    SkillScheme skills;
    EXPECT_TRUE(skills.Load());
    EXPECT_TRUE(skills.IsLoaded());
    // ID 0 is the default value of the field, yet without a row there is nothing to find under it.
    EXPECT_EQ(skills.GetItem(0), nullptr);
    EXPECT_EQ(skills.GetItem(1), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].second, "Skill.pb加载完毕");
}

TEST(SchemeIndexer, LaterRowWithTheSameIdWins) {
    MemoryTables tables;
    // While indexing in file order, the third row takes over the entry of the first, so ID 5 leads
    // to "second" and ID 6 is untouched.
    tables.files["skill"] = RunProtoc(
        "--encode=schemes.Skill",
        R"(items { ID: 5 Name: "first" } items { ID: 6 Name: "other" } items { ID: 5 Name: "second" })");
    SkillScheme skills;
    ASSERT_TRUE(skills.Load());
    ASSERT_NE(skills.GetItem(5), nullptr);
    EXPECT_EQ(skills.GetItem(5)->name(), "second");
    EXPECT_EQ(skills.GetItem(6)->name(), "other");
    EXPECT_EQ(skills.GetData()->items_size(), 3);  // every row is kept, only the index points at the later
}

TEST(SchemeIndexer, LoadsOnceAndKeepsRowsInPlace) {
    MemoryTables tables;
    CapturedLog log;
    tables.files["skill"] = Row(IntField(1, 9));
    SkillScheme skills;
    ASSERT_TRUE(skills.Load());
    const auto* row = skills.GetItem(9);
    // The file changes after the first load. The second Load() still returns true but reads
    // nothing, so ID 10 stays unknown and the row pointer taken earlier remains valid.
    tables.files["skill"] = Row(IntField(1, 10));
    EXPECT_TRUE(skills.Load());
    EXPECT_EQ(tables.reads["skill"], 1);
    EXPECT_EQ(skills.GetItem(9), row);
    EXPECT_EQ(skills.GetItem(10), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(SchemeIndexer, MissingOrBrokenTableRaisesAndAllowsALaterLoad) {
    MemoryTables tables;
    CapturedLog log;
    SkillScheme skills;
    EXPECT_EQ(skills.GetItem(1), nullptr);  // before any load
    EXPECT_THROW(skills.Load(), config::TableError);
    EXPECT_FALSE(skills.IsLoaded());

    // 0x0A is the key of field 1 with wire type 2, 0x05 the length and 0x08 the only payload byte.
    // The literal has no zero byte, so the assignment keeps all three.
    tables.files["skill"] = "\x0a\x05\x08";  // a row that claims 5 bytes and has 1
    EXPECT_THROW(skills.Load(), config::TableError);
    EXPECT_FALSE(skills.IsLoaded());
    EXPECT_EQ(skills.GetItem(1), nullptr);
    // The completion line is written only by a load that succeeds.
    EXPECT_TRUE(log.lines.empty());

    tables.files["skill"] = Row(IntField(1, 1));
    EXPECT_TRUE(skills.Load());
    EXPECT_NE(skills.GetItem(1), nullptr);
    // The reader counts a request before it looks for the file, so the missing, the broken and the
    // good load make three. The early GetItem() calls added none.
    EXPECT_EQ(tables.reads["skill"], 3);
}

TEST(SchemeIndexer, PackedAndUnpackedListsReadTheSame) {
    MemoryTables tables;
    // AI (field 25) as three keys, then as one packed run, then mixed; both forms are accepted.
    std::string unpacked = IntField(1, 1) + IntField(25, 4) + IntField(25, -1) + IntField(25, 300);
    // The packed payload is 1 + 10 + 2 = 13 bytes for 4, -1 and 300, behind one key and one
    // length.
    std::string packed =
        IntField(1, 2) + Bytes(25, Varint(4) + Varint(static_cast<std::uint64_t>(-1)) + Varint(300));
    // The parser appends elements in the order they arrive, whichever form they use, so the single
    // 4 comes before the packed pair.
    std::string mixed =
        IntField(1, 3) + IntField(25, 4) + Bytes(25, Varint(static_cast<std::uint64_t>(-1)) + Varint(300));
    tables.files["Monster"] = Row(unpacked) + Row(packed) + Row(mixed);
    MonsterScheme monsters;
    ASSERT_TRUE(monsters.Load());
    for (int id : {1, 2, 3}) {
        const auto* row = monsters.GetItem(id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(std::vector<int>(row->ai().begin(), row->ai().end()), (std::vector<int>{4, -1, 300})) << id;
    }
}

TEST(SchemeIndexer, UnknownFieldsAreKeptAndFieldsInAnyOrderDecode) {
    MemoryTables tables;
    // Field 3 (Name) before field 1, an unknown varint 500, an unknown length-delimited 501, and
    // ID written twice: the last value of a scalar counts.
    std::string row =
        Bytes(3, "late") + IntField(500, 77) + IntField(1, 4) + Bytes(501, "keep me") + IntField(1, 8);
    // Field 900 stands beside the row, not inside it, so unknown data is tested at the root as
    // well.
    tables.files["skill"] = Row(row) + Bytes(900, "root-level unknown");
    SkillScheme skills;
    ASSERT_TRUE(skills.Load());
    // The index is built from the decoded row, so the overwritten ID 4 leaves no entry.
    EXPECT_EQ(skills.GetItem(4), nullptr);
    const auto* item = skills.GetItem(8);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name(), "late");
    // Unknown fields have no getter here; writing the message out again shows that their keys and
    // values survived.
    const std::string again = item->SerializeAsString();
    EXPECT_NE(again.find(IntField(500, 77)), std::string::npos);
    EXPECT_NE(again.find(Bytes(501, "keep me")), std::string::npos);
    EXPECT_NE(skills.GetData()->SerializeAsString().find("root-level unknown"), std::string::npos);
}

// The arena keeps its cleanup records at the end of its first block: for files of odd size the
// block must still be a multiple of 8 bytes (misaligned records crash strict-alignment phones).
TEST(SchemeIndexer, ArenaFirstBlockIsAMultipleOfEightAtLeastTwiceTheFile) {
    // One file size and the lower bound expected for the first block.
    struct Case {
        std::size_t fileBytes;
        std::size_t atLeast;
    };
    // The bound is twice the file size, but not below 4096 and not above 64 MiB: a file of 40 MiB
    // expects 64 MiB, not 80.
    const Case cases[] = {
        {0, 4096},    {1, 4096},    {2047, 4096},           {2049, 4098},
        {2051, 4102}, {4097, 8194}, {1'000'001, 2'000'002}, {std::size_t{40} << 20, std::size_t{64} << 20}};
    for (const Case& c : cases) {
        const std::size_t block = config::TableArenaOptions(c.fileBytes).start_block_size;
        EXPECT_EQ(block % 8, 0u) << c.fileBytes;
        EXPECT_GE(block, c.atLeast) << c.fileBytes;
        // With the two checks above, this allows just one value, the bound rounded up to a
        // multiple of 8. For 2049 bytes the bound is 4098 and the block must be 4104.
        EXPECT_LT(block, c.atLeast + 8) << c.fileBytes;
    }
}

// Rows with unknown fields in a file of odd size above 2048 bytes (checked for alignment by the
// sanitizer build).
TEST(SchemeIndexer, OddSizedTableWithUnknownFieldsLoads) {
    MemoryTables tables;
    // Each row here takes 28 bytes, so the loop stops after 74 rows at 2072 bytes.
    std::string file;
    for (int id = 1; file.size() <= 2048; ++id)
        file += Row(IntField(1, id) + Bytes(501, "unknown to this build"));
    // This extra row is 5 bytes long (three for the ID, two for the row header), so it turns an
    // even size into an odd one: 2072 becomes 2077.
    if (file.size() % 2 == 0) file += Row(IntField(1, 9999));
    ASSERT_EQ(file.size() % 2, 1u);
    tables.files["skill"] = file;
    SkillScheme skills;
    ASSERT_TRUE(skills.Load());
    ASSERT_NE(skills.GetItem(1), nullptr);
    EXPECT_NE(skills.GetItem(1)->SerializeAsString().find("unknown to this build"), std::string::npos);
}

TEST(SchemeIndexer, EmptyRowMessageIsARowOfDefaults) {
    MemoryTables tables;
    // Row("") is a key and a length of zero, which adds one element to items. Its ID reads as 0,
    // so the row is found under 0, unlike in an empty file.
    tables.files["Creature"] = Row("");
    CreatureScheme creatures;
    ASSERT_TRUE(creatures.Load());
    const auto* row = creatures.GetItem(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name(), "");
    EXPECT_EQ(row->scale(), 0.0f);
}

TEST(SchemeCenter, LoadCoversTheSkillTableOnly) {
    MemoryTables tables;
    CapturedLog log;
    SchemeCenter centre;
    EXPECT_FALSE(centre.IsLoaded());
    EXPECT_FALSE(centre.GetSkillScheme().IsLoaded());
    EXPECT_FALSE(centre.GetSkillVocationScheme().IsLoaded());

    // A missing skill table is an error of the table, raised through the centre.
    EXPECT_THROW(centre.Load(), config::TableError);
    EXPECT_FALSE(centre.IsLoaded());

    tables.files["skill"] = Row(IntField(1, 1001));
    EXPECT_TRUE(centre.Load());
    EXPECT_TRUE(centre.IsLoaded());
    EXPECT_NE(centre.GetSkillScheme().GetItem(1001), nullptr);
    EXPECT_FALSE(centre.GetSkillVocationScheme().IsLoaded());
    // count() is used because operator[] would insert an entry. Zero means the table was not even
    // asked for.
    EXPECT_EQ(tables.reads.count("SkillVocation"), 0u);
}

TEST(LoadTable, DecodesWithoutIndexOrLogLine) {
    MemoryTables tables;
    CapturedLog log;
    tables.files["AnimationEventSet"] = RunProtoc(
        "--encode=Misc.AnimationEventSet",
        R"(items { modelName: "Hero" animationName: "pg1" functionName: "OnAnimationHit" time: 0.25 }
           items { modelName: "hero" animationName: "pg1" functionName: "OnAnimationShake" floatParameter: 0.3
                   intParameter: 2000 stringParameter: "s" time: 0.5 })");
    // Rows are reached by position in file order, as there is no lookup by ID.
    auto events = config::LoadTable<Misc::AnimationEventSet>("AnimationEventSet");
    ASSERT_EQ(events.items_size(), 2);
    EXPECT_EQ(events.items(0).modelname(), "Hero");
    EXPECT_FLOAT_EQ(events.items(0).time(), 0.25f);
    EXPECT_EQ(events.items(1).functionname(), "OnAnimationShake");
    EXPECT_FLOAT_EQ(events.items(1).floatparameter(), 0.3f);
    EXPECT_EQ(events.items(1).intparameter(), 2000);
    EXPECT_EQ(events.items(1).stringparameter(), "s");
    EXPECT_TRUE(log.lines.empty());
    // A missing file raises the same error type as it does for the schemes.
    EXPECT_THROW(config::LoadTable<Misc::AnimationEventSet>("Nope"), config::TableError);
}

}  // namespace
