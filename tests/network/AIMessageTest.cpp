// Wire encodings of the AI messages: the client's own through the generated classes, the rest
// through the schema pool that the scripts' codec uses.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "network/AIMessage.pb.h"
#include "src/config/Schemas.hpp"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// Writes two hex digits and a space per byte, for which the four-character buffer just suffices
// with its terminator. The loop variable is unsigned because a signed char of 0x80 or more would
// be widened to a negative int and print as eight digits.
std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x ", c);
        out += buf;
    }
    // Drops the trailing space. An empty input has none, and pop_back on an empty string is
    // undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

// Builds a message from the schema pool, with `name` given without its package; nested types are
// written with a dot, as in SC_AI_DAMAGE.Victim. An unknown name throws, so the test fails with
// that name instead of using a null type. The caller owns the result.
std::unique_ptr<Message> NewMessage(const std::string& name) {
    const auto* type = config::FindSchemaMessage("AIMessage." + name);
    if (!type) throw std::runtime_error("no schema AIMessage." + name);
    return config::NewSchemaMessage(*type);
}

// Sets scalar fields by name: "Field=value" pairs.
void Set(Message& m, const std::map<std::string, double>& values) {
    // Values travel as double, which is exact for integers only up to 2^53, so larger identifiers
    // must be set through reflection directly. The map hands the fields over in name order, which
    // does not affect the bytes because they are written by tag. A failed ASSERT leaves this
    // helper, not the calling test.
    const auto* r = m.GetReflection();
    for (const auto& [name, v] : values) {
        const FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(name);
        ASSERT_TRUE(f) << name;
        switch (f->cpp_type()) {
            case FieldDescriptor::CPPTYPE_INT32:
                r->SetInt32(&m, f, static_cast<std::int32_t>(v));
                break;
            case FieldDescriptor::CPPTYPE_UINT64:
                r->SetUInt64(&m, f, static_cast<std::uint64_t>(v));
                break;
            case FieldDescriptor::CPPTYPE_FLOAT:
                r->SetFloat(&m, f, static_cast<float>(v));
                break;
            default:
                FAIL() << "unexpected type of " << name;
        }
    }
}

TEST(AIMessage, RunToTheOriginIsEmptyAndZeroFieldsAreLeftOut) {
    AIMessage::CS_AI_RUN run;
    EXPECT_EQ(run.SerializeAsString(), "");
    run.set_destx(1.5f);
    run.set_desty(0.f);
    run.set_destz(-2.f);
    // 0d is tag 1 with wire type 5, (1 << 3) | 5, followed by 1.5 as little-endian 3fc00000. 1d is
    // tag 3 with -2.0. Tag 2 would begin with 15 and is missing because DestY is zero.
    EXPECT_EQ(Hex(run.SerializeAsString()), "0d 00 00 c0 3f 1d 00 00 00 c0");

    AIMessage::CS_AI_TURNFACE turn;
    turn.set_orientation(0.f);
    EXPECT_EQ(turn.SerializeAsString(), "");  // why a zero yaw is sent as 0.001
}

TEST(AIMessage, NegativeInt32IsATenByteVarint) {
    AIMessage::CS_AI_ATTACK_POS attack;
    attack.set_id(-1);
    // A negative int32 is sign-extended to 64 bits before encoding. At seven bits per byte that
    // makes nine ff bytes for 63 of the bits and a final 01 for the last one.
    EXPECT_EQ(Hex(attack.SerializeAsString()), "08 ff ff ff ff ff ff ff ff ff 01");
}

TEST(AIMessage, DamageWritesTags1_2_4InOrder) {
    auto damage = NewMessage("CS_AI_DAMAGE");
    Set(*damage, {{"SkillId", 7}, {"SkillLevel", 2}, {"TargetUID", 300}});
    // 300 does not fit in seven bits: its low seven are 2c, sent as ac with the continuation bit,
    // and the rest is 02. The key 20 is tag 4, as the message has no tag 3.
    EXPECT_EQ(Hex(damage->SerializeAsString()), "08 07 10 02 20 ac 02");
}

TEST(AIMessage, ServerDamageWithTwoVictimsWritesTwoNestedTag4Elements) {
    auto damage = NewMessage("SC_AI_DAMAGE");
    Set(*damage, {{"EntityUID", 5}});
    const auto* victims = damage->GetDescriptor()->FindFieldByName("Victims");
    ASSERT_TRUE(victims);
    Message* first = damage->GetReflection()->AddMessage(damage.get(), victims);
    Set(*first, {{"UID", 9}, {"Blood", -1}, {"Flag", 0}});
    Message* second = damage->GetReflection()->AddMessage(damage.get(), victims);
    Set(*second, {{"UID", 0}, {"Blood", 20}, {"Flag", 1}});
    // 22 is tag 4 with a length prefix. The first victim takes 0d = 13 bytes: two for the UID and
    // eleven for Blood -1, while its zero Flag is left out. The second leaves out its zero UID, so
    // only Blood 20 (14 hex) and Flag remain, four bytes.
    EXPECT_EQ(Hex(damage->SerializeAsString()),
              "08 05 "
              "22 0d 10 09 18 ff ff ff ff ff ff ff ff ff 01 "
              "22 04 18 14 30 01");
}

TEST(AIMessage, IdentifiersAbove2To63SurviveARoundTrip) {
    // The top bit and the lowest bit are both set, so a detour through a double would lose the
    // final 1 and a signed reading would turn negative.
    const std::uint64_t uid = 0xF000000000000001ull;
    AIMessage::CS_AI_ATTACK attack;
    attack.set_targetuid(uid);
    AIMessage::CS_AI_ATTACK back;
    ASSERT_TRUE(back.ParseFromString(attack.SerializeAsString()));
    EXPECT_EQ(back.targetuid(), uid);

    auto die = NewMessage("SC_AI_DIE");
    const auto* killer = die->GetDescriptor()->FindFieldByName("KillerUID");
    die->GetReflection()->SetUInt64(die.get(), killer, uid);
    auto dieBack = NewMessage("SC_AI_DIE");
    ASSERT_TRUE(dieBack->ParseFromString(die->SerializeAsString()));
    // Both messages have the same schema type, so the field descriptor found through the first
    // also serves the second.
    EXPECT_EQ(dieBack->GetReflection()->GetUInt64(*dieBack, killer), uid);
}

TEST(AIMessage, DashAndTalkAreAlwaysEmpty) {
    for (const char* name : {"CS_AI_DASH", "CS_AI_TALK"}) {
        auto m = NewMessage(name);
        EXPECT_EQ(m->GetDescriptor()->field_count(), 0);
        EXPECT_EQ(m->SerializeAsString(), "");
    }
}

TEST(AIMessage, UnknownFieldsAreKeptAndWrittenAgain) {
    // DestX = 1.0 and an unknown tag 9 varint 5.
    const std::string wire("\x0d\x00\x00\x80\x3f\x48\x05", 7);
    // The literal above is given its length, 7, because it holds zero bytes at which a plain C
    // string would end. 48 is tag 9 as a varint, (9 << 3) | 0.
    AIMessage::CS_AI_RUN run;
    ASSERT_TRUE(run.ParseFromString(wire));
    EXPECT_EQ(run.destx(), 1.f);
    // The unknown field is written after the known ones, so the bytes match exactly because it
    // also comes last in the input.
    EXPECT_EQ(run.SerializeAsString(), wire);
}

TEST(AIMessage, GridCellsAreNestedWithFloatCellNumbers) {
    auto grid = NewMessage("SC_AI_9GRID");
    const auto* grids = grid->GetDescriptor()->FindFieldByName("Grids");
    Message* cell = grid->GetReflection()->AddMessage(grid.get(), grids);
    Set(*cell, {{"rowNumber", 2}, {"colNumber", 3}});
    Set(*grid, {{"rows", 4}, {"cols", 5}});
    // The cell is ten bytes, two floats of one key and four bytes each: 2d is tag 5 with 2.0, 35
    // is tag 6 with 3.0. The int32 counts of the outer message follow as plain varints, 10 04 and
    // 18 05.
    EXPECT_EQ(Hex(grid->SerializeAsString()), "0a 0a 2d 00 00 00 40 35 00 00 40 40 10 04 18 05");
}

// Every message, tag, name and type as the server knows them.
const char* const kSchema = R"(
CS_AI_RUN 1 DestX float | 2 DestY float | 3 DestZ float
CS_AI_ATTACK 1 Id int32 | 2 targetUID uint64 | 3 Orientation float
CS_AI_TURNFACE 1 Orientation float
CS_AI_SWITCHWEAPON 1 Index int32
CS_AI_DIE 1 KillerUID uint64
CS_AI_DAMAGE 1 SkillId int32 | 2 SkillLevel int32 | 4 TargetUID uint64
CS_AI_POSITION 1 DestX float | 2 DestY float | 3 DestZ float | 4 SceneID int32
CS_AI_ATTACK_POS 1 Id int32 | 2 DestX float | 3 DestY float | 4 DestZ float | 5 Orientation float
CS_AI_DASH
CS_AI_TALK
SC_AI_RUN 1 EntityUID uint64 | 2 TargetUID uint64 | 3 DestX float | 4 DestY float | 5 DestZ float | 6 MoveType int32
SC_AI_ATTACK 1 Id int32 | 2 Level int32 | 3 EntityUID uint64 | 4 Orientation float | 5 SrcX float | 6 SrcZ float | 7 Target uint64
SC_AI_TURNFACE 1 EntityUID uint64 | 2 Orientation float
SC_AI_SWITCHWEAPON 1 EntityUID uint64 | 2 Index int32
SC_AI_DIE 1 EntityUID uint64 | 2 KillerUID uint64
SC_AI_DAMAGE 1 EntityUID uint64 | 2 SkillId int32 | 3 SkillLevel int32 | 4 Victims message
SC_AI_DAMAGE.Victim 2 UID uint64 | 3 Blood int32 | 6 Flag int32
SC_AI_POSITION 1 EntityUID uint64 | 2 DestX float | 3 DestY float | 4 DestZ float | 5 IsStand int32
SC_AI_9GRID 1 Grids message | 2 rows int32 | 3 cols int32
SC_AI_9GRID.Grid 1 maxX float | 2 minX float | 3 maxZ float | 4 minZ float | 5 rowNumber float | 6 colNumber float
SC_AI_GETNEARENEMY 1 DestX float | 2 DestY float | 3 DestZ float
SC_AI_ATTACK_POS 1 Id int32 | 2 Level int32 | 3 EntityUID uint64 | 4 Orientation float | 5 SrcX float | 6 SrcZ float | 7 DestX float | 8 DestY float | 9 DestZ float
SC_AI_DASH 1 EntityUID uint64 | 2 DestX float | 3 DestY float | 4 DestZ float | 5 Speed float
SC_AI_TALK 1 EntityUID uint64 | 2 TalkID int32
SC_AI_EXSTATUS 1 EntityUID uint64 | 2 StatusType int32 | 3 HasStatus int32
SC_AI_TASKCAMERA 1 EntityUID uint64 | 2 TaskCameraID int32
)";

TEST(AIMessage, SchemasMatchTheServersTable) {
    std::istringstream lines(kSchema);
    std::string line;
    int messages = 0;
    while (std::getline(lines, line)) {
        // The raw string starts with a line break, so the first line read is empty.
        if (line.empty()) continue;
        std::istringstream in(line);
        std::string name;
        in >> name;
        auto m = NewMessage(name);
        const auto* type = m->GetDescriptor();
        std::set<int> listed;
        std::string word;
        // Reads one field per round: an optional bar, then tag, name and type. A message without
        // fields, such as CS_AI_DASH, ends the loop at once.
        while (in >> word) {
            if (word == "|") in >> word;
            int tag = std::stoi(word);
            std::string field, kind;
            in >> field >> kind;
            const FieldDescriptor* f = type->FindFieldByNumber(tag);
            ASSERT_TRUE(f) << name << " tag " << tag;
            EXPECT_EQ(f->name(), field) << name << " tag " << tag;
            EXPECT_EQ(f->type_name(), kind) << name << "." << field;
            // In this table the message-typed fields are exactly the repeated ones, so the type
            // column also tells which fields repeat.
            EXPECT_EQ(f->is_repeated(), kind == "message") << name << "." << field;
            listed.insert(tag);
        }
        // The loop above finds listed fields that the schema lacks; comparing the counts finds the
        // opposite, schema fields that the table lacks.
        EXPECT_EQ(static_cast<std::size_t>(type->field_count()), listed.size())
            << name << " has extra fields";
        ++messages;
    }
    // Counts table rows, including the two nested types, so a table that was read only in part
    // cannot pass unnoticed.
    EXPECT_EQ(messages, 26);

    const auto* ids = config::SchemaPool().FindEnumTypeByName("AIMessage.MSG_AI_ACTIONID");
    ASSERT_TRUE(ids);
    const std::map<std::string, int> expected = {
        {"MSG_AI_NONE", 0},          {"MSG_AI_RUN", 1},          {"MSG_AI_ATTACK", 2},
        {"MSG_AI_TURNFACE", 3},      {"MSG_AI_SWITCHWEAPON", 4}, {"MSG_AI_DIE", 5},
        {"MSG_AI_DAMAGE", 6},        {"MSG_AI_POSITION", 7},     {"MSG_AI_9GRID", 9},
        {"MSG_AI_GETNEARENEMY", 10}, {"MSG_AI_ATTACK_POS", 11},  {"MSG_AI_DASH", 12},
        {"MSG_AI_TALK", 13},         {"MSG_AI_EXSTATUS", 14},    {"MSG_AI_TASKCAMERA", 15}};
    // Fifteen values run from 0 to 15 with 8 left out. The count catches an added value, which the
    // lookups by name below would miss.
    EXPECT_EQ(ids->value_count(), static_cast<int>(expected.size()));
    for (const auto& [name, value] : expected) {
        const auto* v = ids->FindValueByName(name);
        ASSERT_TRUE(v) << name;
        EXPECT_EQ(v->number(), value);
    }
}

}  // namespace
