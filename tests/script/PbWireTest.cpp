// pb.decode reads tables straight from the wire; libprotobuf's own parser, with the tables built
// from its parsed message, is the reference it must match on valid, odd and broken bytes alike.
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/unknown_field_set.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <memory>
#include <random>
#include <string>

#include "config/tables/Skill.pb.h"
#include "src/script/pb/LuaPb.hpp"
#include "tests/script/ScriptFixture.hpp"

namespace test {
namespace {

namespace gpb = google::protobuf;

// Has a field of each proto3 scalar type, then repeated, map and oneof fields. Numbers up to 15
// take a one-byte tag, 16 and above take two, and far takes three, since 100000 << 3 is 800000.
// The repeated numbers are packed by default except rs64. The oneof _opt exists because a proto3
// optional field needs one of its own, and protobuf wants such oneofs declared after the real
// ones. Adding a field here changes what Fill draws and the key counts expected of an empty table.
constexpr const char* kSchema = R"(
name: "wiretest.proto" package: "wiretest" syntax: "proto3"
enum_type { name: "Kind" value { name: "K0" number: 0 } value { name: "K1" number: 1 } value { name: "K9" number: 9 } }
message_type {
  name: "All"
  field { name: "i32" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
  field { name: "i64" number: 2 label: LABEL_OPTIONAL type: TYPE_INT64 }
  field { name: "u32" number: 3 label: LABEL_OPTIONAL type: TYPE_UINT32 }
  field { name: "u64" number: 4 label: LABEL_OPTIONAL type: TYPE_UINT64 }
  field { name: "s32" number: 5 label: LABEL_OPTIONAL type: TYPE_SINT32 }
  field { name: "s64" number: 6 label: LABEL_OPTIONAL type: TYPE_SINT64 }
  field { name: "f32" number: 7 label: LABEL_OPTIONAL type: TYPE_FIXED32 }
  field { name: "f64" number: 8 label: LABEL_OPTIONAL type: TYPE_FIXED64 }
  field { name: "sf32" number: 9 label: LABEL_OPTIONAL type: TYPE_SFIXED32 }
  field { name: "sf64" number: 10 label: LABEL_OPTIONAL type: TYPE_SFIXED64 }
  field { name: "fl" number: 11 label: LABEL_OPTIONAL type: TYPE_FLOAT }
  field { name: "db" number: 12 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
  field { name: "b" number: 13 label: LABEL_OPTIONAL type: TYPE_BOOL }
  field { name: "s" number: 14 label: LABEL_OPTIONAL type: TYPE_STRING }
  field { name: "by" number: 15 label: LABEL_OPTIONAL type: TYPE_BYTES }
  field { name: "k" number: 16 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".wiretest.Kind" }
  field { name: "child" number: 17 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".wiretest.All" }
  field { name: "ri32" number: 18 label: LABEL_REPEATED type: TYPE_INT32 }
  field { name: "rs64" number: 19 label: LABEL_REPEATED type: TYPE_SINT64 options { packed: false } }
  field { name: "rfl" number: 20 label: LABEL_REPEATED type: TYPE_FLOAT }
  field { name: "rk" number: 21 label: LABEL_REPEATED type: TYPE_ENUM type_name: ".wiretest.Kind" }
  field { name: "rs" number: 22 label: LABEL_REPEATED type: TYPE_STRING }
  field { name: "kids" number: 23 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".wiretest.All" }
  field { name: "byname" number: 24 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".wiretest.All.BynameEntry" }
  field { name: "bynum" number: 25 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".wiretest.All.BynumEntry" }
  field { name: "one_i" number: 26 label: LABEL_OPTIONAL type: TYPE_INT32 oneof_index: 0 }
  field { name: "one_s" number: 27 label: LABEL_OPTIONAL type: TYPE_STRING oneof_index: 0 }
  field { name: "one_m" number: 28 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".wiretest.All" oneof_index: 0 }
  field { name: "opt" number: 29 label: LABEL_OPTIONAL type: TYPE_INT32 oneof_index: 1 proto3_optional: true }
  field { name: "far" number: 100000 label: LABEL_OPTIONAL type: TYPE_UINT32 }
  oneof_decl { name: "one" }
  oneof_decl { name: "_opt" }
  nested_type { name: "BynameEntry" options { map_entry: true }
    field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".wiretest.All" } }
  nested_type { name: "BynumEntry" options { map_entry: true }
    field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_INT64 }
    field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_DOUBLE } }
}
)";

// Walks two tables together and returns false with the path of the first difference. NaN is
// unequal to itself, so two NaNs are let through by their own test. The first loop finds keys that
// are missing or different in b, the second finds keys that b alone has. The function check first
// wants both readers to agree on whether the bytes are valid; if both refuse them there is nothing
// left to compare. It reads the globals bytes, parsed and want, which Compare sets before calling
// it.
constexpr const char* kSame = R"(
local function same(a, b, path)
    if type(a) ~= type(b) then return false, path .. ': ' .. type(a) .. ' ~= ' .. type(b) end
    if type(a) == 'number' and a ~= a and b ~= b then return true end
    if type(a) ~= 'table' then
        if a == b then return true end
        return false, path .. ': ' .. tostring(a) .. ' ~= ' .. tostring(b)
    end
    for k, v in pairs(a) do
        local ok, where = same(v, b[k], path .. '.' .. tostring(k))
        if not ok then return false, where end
    end
    for k in pairs(b) do
        if a[k] == nil then return false, path .. '.' .. tostring(k) .. ' only in the decoded table' end
    end
    if unknown_of(a) ~= unknown_of(b) then return false, path .. ': other fields of unknown tags kept' end
    return true
end
function check(type_name)
    local ok, got = pcall(pb.decode, type_name, bytes)
    if ok ~= parsed then return false, 'decode ' .. (ok and 'succeeded' or 'failed: ' .. tostring(got)) end
    if not ok then return true end
    return same(want, got, 'msg')
end
)";

// Prints bytes as pairs of digits, for instance 0xC3 as "c3 ". The loop variable has to be
// unsigned: where char is signed, 0xC3 would be negative and the shift would give an index before
// the start of the digits.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes)
        out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15], out += ' ';
    return out;
}

// Runs the same bytes through two readers and compares the resulting tables. Compare does one such
// comparison, Fill makes random messages to serialize for it, and the Lua half of the work is in
// kSame.
class PbWireTest : public ScriptTest {
  protected:
    PbWireTest() {
        gpb::FileDescriptorProto file;
        EXPECT_TRUE(gpb::TextFormat::ParseFromString(kSchema, &file));
        gpb::FileDescriptorSet set;
        *set.add_file() = file;
        std::string error;
        EXPECT_TRUE(script::PbLoad(set.SerializeAsString(), &error)) << error;
        // The script looks unknown_of up as a global at the moment it compares two tables, so it
        // must be registered before the first Compare, though not before kSame is run.
        lua_register(Lua().LuaState_, "unknown_of", &UnknownOf);
        Run(kSame);
    }

    /// The fields of unknown tags kept for a table, written the one way the parser writes them.
    static int UnknownOf(lua_State* L) {
        // The same field can be written in more than one way: the value 1 may be the byte 01 or
        // the longer 81 00. Parsing the kept bytes and writing them again turns both into 01, so a
        // difference in form alone does not count.
        gpb::UnknownFieldSet fields;
        const std::string kept = script::PbUnknownFields(L, 1);
        std::string canonical;
        if (!fields.ParseFromString(kept) || !fields.SerializeToString(&canonical)) canonical = "unreadable";
        lua_pushlstring(L, canonical.data(), canonical.size());
        return 1;
    }

    /// Decodes `bytes` both ways and says where the tables differ ("" when they agree).
    std::string Compare(const std::string& typeName, const std::string& bytes) {
        // The parser's verdict and table go into globals first, then the script decodes the same
        // bytes and judges. These globals stay set afterwards, and the test for client tables
        // reads bytes again. The type name is pasted into Lua source between single quotes, so it
        // must not contain one.
        lua_State* L = Lua().LuaState_;
        const gpb::Descriptor* d = script::PbFindMessage(typeName);
        EXPECT_NE(d, nullptr);
        std::unique_ptr<gpb::Message> msg(script::PbMessageFactory().GetPrototype(d)->New());
        // The partial form leaves out the check for required fields, so a false result comes from
        // the bytes themselves.
        const bool parsed = msg->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()));
        lua_pushboolean(L, parsed);
        lua_setglobal(L, "parsed");
        if (parsed)
            script::PbPushMessage(L, *msg);
        else
            lua_pushnil(L);
        lua_setglobal(L, "want");
        // Pushed with its length, since wire data often holds zero bytes that would end a C string
        // early.
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, "bytes");
        auto r = Run("return check('" + typeName + "')");
        if (r.at(0).ToBool()) return {};
        // A second result is present when the script could name the place of the difference. The
        // fixed word keeps a failure from looking like the empty string that means agreement.
        return r.size() > 1 ? r[1].ToString() : "differs";
    }

    /// A message of random content, nested up to `depth` levels.
    void Fill(gpb::Message& m, std::mt19937& rng, int depth) {
        // Works through reflection, so it follows the schema without naming fields. Members of one
        // oneof are set in turn, and setting one clears the one before it, so the last one drawn
        // is the one that remains.
        const gpb::Reflection* r = m.GetReflection();
        const gpb::Descriptor* d = m.GetDescriptor();
        std::uniform_int_distribution<int> coin(0, 2);
        auto text = [&] {
            static const char* const words[] = {
                "", "a", "剑", "fire\0ball", "\xE4\xB8\xAD\xE6\x96\x87", "long text of a tip"};
            return std::string(words[rng() % 6]);
        };
        for (int i = 0; i < d->field_count(); ++i) {
            const gpb::FieldDescriptor* f = d->field(i);
            // A draw of 0 out of 0 to 2 leaves the field unset, so about a third of the fields are
            // absent and the decoder must supply their defaults or leave them nil.
            if (coin(rng) == 0) continue;
            const int n = f->is_repeated() ? static_cast<int>(rng() % 4) : 1;
            for (int k = 0; k < n; ++k) {
                using CT = gpb::FieldDescriptor::CppType;
                // The low 24 bits of one draw fill the top of the value and another draw fills the
                // low 32 bits; bits 32 to 39 stay zero. Most results are above 2^53, where a
                // double would lose digits.
                const auto big = static_cast<std::uint64_t>(rng()) << 40 | rng();
                switch (f->cpp_type()) {
                    case CT::CPPTYPE_INT32: {
                        // Shifting by 0 to 30 bits spreads the sizes, so varints of different
                        // lengths occur. The sign is kept: -8 shifted by 2 is -2, and a negative
                        // int32 takes ten bytes on the wire.
                        const auto v = static_cast<std::int32_t>(rng()) >> (rng() % 31);
                        f->is_repeated() ? r->AddInt32(&m, f, v) : r->SetInt32(&m, f, v);
                        break;
                    }
                    case CT::CPPTYPE_INT64: {
                        const auto v = static_cast<std::int64_t>(big) * (coin(rng) ? 1 : -1);
                        f->is_repeated() ? r->AddInt64(&m, f, v) : r->SetInt64(&m, f, v);
                        break;
                    }
                    // The schema has no repeated field of this C++ type, nor of uint64, double or
                    // bool, so those cases just set. Reflection aborts when a setter meets a
                    // repeated field, so adding one to the schema means adding the repeated form
                    // here as well.
                    case CT::CPPTYPE_UINT32:
                        r->SetUInt32(&m, f, static_cast<std::uint32_t>(rng()));
                        break;
                    case CT::CPPTYPE_UINT64:
                        // Unsigned multiplication wraps at 2^64, which is well defined, so the
                        // product may take any size.
                        r->SetUInt64(&m, f, big * 4099);
                        break;
                    case CT::CPPTYPE_FLOAT: {
                        // A finite value by construction, so NaN can come into these tests through
                        // damaged bytes but not from here.
                        const float v = static_cast<float>(static_cast<std::int32_t>(rng())) / 1024.0f;
                        f->is_repeated() ? r->AddFloat(&m, f, v) : r->SetFloat(&m, f, v);
                        break;
                    }
                    case CT::CPPTYPE_DOUBLE:
                        r->SetDouble(&m, f, static_cast<double>(big) / 3.0);
                        break;
                    case CT::CPPTYPE_BOOL:
                        r->SetBool(&m, f, coin(rng) != 0);
                        break;
                    case CT::CPPTYPE_ENUM: {
                        const int v = static_cast<int>(rng() % 12);  // open enums keep unnamed values
                        f->is_repeated() ? r->AddEnumValue(&m, f, v) : r->SetEnumValue(&m, f, v);
                        break;
                    }
                    case CT::CPPTYPE_STRING:
                        f->is_repeated() ? r->AddString(&m, f, text()) : r->SetString(&m, f, text());
                        break;
                    case CT::CPPTYPE_MESSAGE:
                        // Through reflection a map is a repeated field of entry messages. Each
                        // entry is added without a look at the earlier ones, so a key may be drawn
                        // twice. The two branches for the key and the two for the value fit the
                        // maps of this schema, string to message and int64 to double; a map of
                        // other types needs a branch of its own.
                        if (f->is_map()) {
                            gpb::Message* e = r->AddMessage(&m, f);
                            const gpb::Descriptor* ed = f->message_type();
                            if (ed->map_key()->cpp_type() == CT::CPPTYPE_STRING)
                                e->GetReflection()->SetString(e, ed->map_key(), text());
                            else
                                e->GetReflection()->SetInt64(e, ed->map_key(),
                                                             static_cast<std::int64_t>(big % 50));
                            if (ed->map_value()->cpp_type() == CT::CPPTYPE_DOUBLE)
                                e->GetReflection()->SetDouble(e, ed->map_value(),
                                                              static_cast<double>(rng() % 1000) / 8);
                            else if (depth > 0)
                                Fill(*e->GetReflection()->MutableMessage(e, ed->map_value()), rng, depth - 1);
                        } else if (depth > 0) {
                            // The message is created before it is filled, so one that is present
                            // but has no content can occur too. At depth 0 this branch is not
                            // taken, which ends the recursion through child, kids, one_m and
                            // byname.
                            Fill(f->is_repeated() ? *r->AddMessage(&m, f) : *r->MutableMessage(&m, f), rng,
                                 depth - 1);
                        }
                        break;
                }
                if (!f->is_repeated()) break;
            }
        }
    }
};

// The seed is fixed, so a failing message number can be run again with the same toolchain. A depth
// of 3 gives up to four levels of messages, counting the outer one.
TEST_F(PbWireTest, RandomMessagesDecodeAsTheParserReadsThem) {
    std::mt19937 rng(7);
    const gpb::Descriptor* d = script::PbFindMessage("wiretest.All");
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 300; ++i) {
        std::unique_ptr<gpb::Message> m(script::PbMessageFactory().GetPrototype(d)->New());
        Fill(*m, rng, 3);
        const std::string bytes = m->SerializeAsString();
        ASSERT_EQ(Compare("wiretest.All", bytes), "") << "message " << i;
    }
}

// A cut may fall between two fields, which leaves a shorter but valid message, or inside one,
// which makes the bytes invalid. Both readers have to tell these apart in the same way, starting
// with the cut at 0, the empty message.
TEST_F(PbWireTest, DamagedAndOddBytesDecodeAsTheParserReadsThem) {
    std::mt19937 rng(11);
    const gpb::Descriptor* d = script::PbFindMessage("wiretest.All");
    std::unique_ptr<gpb::Message> m(script::PbMessageFactory().GetPrototype(d)->New());
    Fill(*m, rng, 2);
    const std::string good = m->SerializeAsString();
    // Guards the test itself: a nearly empty random message would leave little to cut or damage.
    ASSERT_GT(good.size(), 40u);
    // Every cut of a real message, then random damage: flipped bytes, inserted bytes.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        ASSERT_EQ(Compare("wiretest.All", good.substr(0, cut)), "") << "cut at " << cut;
    for (int i = 0; i < 3000; ++i) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            // The edits overwrite or insert and do not remove, so the string is never empty and
            // the remainder is always defined.
            const std::size_t at = rng() % bytes.size();
            if (rng() % 2)
                bytes[at] = static_cast<char>(rng());
            else
                bytes.insert(at, 1, static_cast<char>(rng()));
        }
        // The bytes are printed on failure because the damage depends on all the draws before it;
        // the dump alone is enough to make a case for the table of hand-picked shapes.
        ASSERT_EQ(Compare("wiretest.All", bytes), "") << "damaged message " << i << ": " << Hex(bytes);
    }
}

// The descriptions tell what a reader is expected to do, but the check is agreement with the
// parser. A case fails when the two differ, not when both depart from its description.
TEST_F(PbWireTest, HandPickedWireShapes) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Lengths are given because some strings hold zero bytes. In the first case 92 01 is 146, that
    // is 18 << 3 | 2, so ri32 comes packed as 1, 2; then 90 01 is the same field as a plain
    // varint, 3, and the list is 1, 2, 3. In the map case the second entry has key 1 and no value,
    // so 1.0 is replaced by the default 0. The ten-byte varint is 2^64 - 1, whose low 32 bits are
    // -1 as an int32.
    const Case cases[] = {
        {"packed and unpacked elements of one field mix", std::string("\x92\x01\x02\x01\x02\x90\x01\x03", 8)},
        {"a packed form of a field declared unpacked", std::string("\x9a\x01\x02\x02\x04", 5)},
        {"a field with the wrong wire type is left out", std::string("\x0d\x01\x02\x03\x04\x08\x05", 7)},
        {"the later oneof member wins", std::string("\xd0\x01\x05\xda\x01\x01x", 7)},
        {"a message field that comes twice merges",
         std::string("\x8a\x01\x02\x08\x01\x8a\x01\x02\x10\x02", 10)},
        {"a map key that comes twice keeps the last value",
         std::string("\xca\x01\x0b\x08\x01\x11\x00\x00\x00\x00\x00\x00\xf0\x3f\xca\x01\x02\x08\x01", 19)},
        {"a map entry without its value gets the default", std::string("\xc2\x01\x03\x0a\x01k", 6)},
        {"unknown fields of every wire type are skipped",
         std::string(
             "\xf8\x07\x01\xf9\x07\x01\x02\x03\x04\x05\x06\x07\x08\xfa\x07\x01z\xfd\x07\x01\x02\x03\x04",
             22)},
        {"an unknown group is skipped", std::string("\xfb\x07\x08\x01\xfc\x07\x08\x02", 8)},
        {"a group ended by another number is refused", std::string("\xfb\x07\xf4\x07", 4)},
        {"an end of group alone is refused", std::string("\xfc\x07", 2)},
        {"field number 0 is refused", std::string("\x00\x01", 2)},
        {"wire types 6 and 7 are refused", std::string("\x0e\x01", 2)},
        {"an eleven-byte varint is refused",
         std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12)},
        {"a ten-byte varint for int32 keeps the low bits",
         std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11)},
        {"text that is not UTF-8 is refused", std::string("\x72\x02\xc3\x28", 4)},
        {"bytes that are not UTF-8 are kept", std::string("\x7a\x02\xc3\x28", 4)},
        {"a surrogate in text is refused", std::string("\x72\x03\xed\xa0\x80", 5)},
        {"a length past the end is refused", std::string("\x72\x05\x41", 3)},
        {"a far field number", std::string("\x80\xb5\x18\x07", 4)},
    };
    for (const auto& c : cases) EXPECT_EQ(Compare("wiretest.All", c.bytes), "") << c.what;
}

// Checks that decoded tables can be read, changed and extended by a script like tables it made
// itself.
TEST_F(PbWireTest, DecodedTablesBehaveAsPlainTables) {
    const gpb::Descriptor* d = script::PbFindMessage("wiretest.All");
    ASSERT_NE(d, nullptr);
    // Turns text format into wire bytes. Joining the results of several calls gives one valid
    // message, since protobuf defines joined encodings as a merge: repeated fields append, and a
    // later scalar replaces an earlier one.
    auto wire = [&](const char* text) {
        std::unique_ptr<gpb::Message> m(script::PbMessageFactory().GetPrototype(d)->New());
        EXPECT_TRUE(gpb::TextFormat::ParseFromString(text, m.get())) << text;
        return m->SerializeAsString();
    };
    // Elements of one field spread among other fields, in three runs; and a message of nothing.
    const std::string spread = wire("kids { i32: 1 } i32: 5 byname { key: 'a' }") +
                               wire("kids { i32: 2 } rs: 'x' ri32: 7") +
                               wire("rs: 'y' kids {} byname { key: 'b' } ri32: [8, 9]");
    ASSERT_EQ(Compare("wiretest.All", spread), "");
    lua_State* L = Lua().LuaState_;
    lua_pushlstring(L, spread.data(), spread.size());
    lua_setglobal(L, "spread");
    // The same bytes are decoded twice so that changes to a can be checked against an untouched b.
    Run(R"(
        a = pb.decode('wiretest.All', spread)
        b = pb.decode('wiretest.All', spread)
        empty = pb.decode('wiretest.All', '')
    )");
    struct Case {
        const char* expression;
        const char* want;
    };
    // The order of the cases matters, because they share a, b and empty and some change them. The
    // first reads a as decoded: the third kid was written empty, so its i32 is the default 0. Only
    // later are a fourth kid and a third string added, giving 43. The last case adds two keys to
    // the 26 counted just before it. The use of rawget shows that the key is really absent and not
    // hidden by a metatable.
    const Case cases[] = {
        {"#a.kids .. ' ' .. a.kids[3].i32 .. ' ' .. #a.rs .. a.rs[2] .. ' ' .. table.concat(a.ri32, ',')",
         "3 0 2y 7,8,9"},
        {"(function() local n = 0 for _ in pairs(a.byname) do n = n + 1 end return n end)()", "2"},
        // Arrays grow past the size they were made at, as any array does.
        {"(function() a.kids[#a.kids + 1] = {} table.insert(a.rs, 'z') return #a.kids .. #a.rs end)()", "43"},
        // Rows made alike share nothing.
        {"(function() a.i32 = 6 a.ri32[1] = 0 "
         "return b.i32 .. ' ' .. b.ri32[1] .. ' ' .. tostring(a.kids ~= b.kids) end)()",
         "5 7 true"},
        {"tostring(empty.child) .. tostring(empty.one_i) .. tostring(empty.one_m) .. #empty.kids .. "
         "empty.i32 .. "
         "empty.s .. tostring(empty.b)",
         "nilnilnil00false"},
        // Absent fields are not listed: the keys are the 18 scalars outside the real oneof (with
        // the proto3 optional) and the 8 arrays.
        {"(function() local n = 0 for _ in pairs(empty) do n = n + 1 end "
         "return n .. ' ' .. tostring(empty.child == nil and rawget(empty, 'one_s') == nil) end)()",
         "26 true"},
        {"(function() empty.child = {} empty.one_i = 3 "
         "local n = 0 for _ in pairs(empty) do n = n + 1 end return n end)()",
         "28"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression).ToString(), c.want) << c.expression;
}

// Here the bytes come from a generated class while the decoder finds the type by its name. In the
// first row the delay is 0, which proto3 does not write, so the table must get it as a default.
TEST_F(PbWireTest, ClientTablesDecodeAsTheParserReadsThem) {
    schemes::Skill table;
    for (int i = 0; i < 50; ++i) {
        auto* row = table.add_items();
        row->set_id(100000 + i);
        row->set_name("技能 " + std::to_string(i));
        row->set_casteffectdelay(0.25f * static_cast<float>(i));
        row->set_attackanimation("pg1");
    }
    EXPECT_EQ(Compare("schemes.Skill", table.SerializeAsString()), "");
    // Reads the bytes that Compare left in its global. Lua counts from 1, so items[3] is the row
    // made with i = 2. The key is spelled as in the schema; the C++ accessor is lower case because
    // protobuf generates it that way.
    EXPECT_EQ(Eval("pb.decode('schemes.Skill', bytes).items[3].Name").ToString(), "技能 2");
}

}  // namespace
}  // namespace test
