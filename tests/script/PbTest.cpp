/*
 * Loads protobuf schemas into a Lua state at run time and checks what scripts see through the pb
 * functions: encoding, decoding, type lookup and the errors for bad input. The fixture's
 * constructor turns a text schema into descriptor set bytes and hands them to pb.load, so the
 * types exist before a test body runs. Most checks then run a Lua chunk that leaves its results in
 * globals and read those back with Eval. The last test goes round pb.decode: it builds a message
 * in C++ from the same schema and exposes it to Lua as a read-only row.
 */
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "src/script/LuaManager.hpp"
#include "tests/script/ScriptFixture.hpp"

namespace test {
namespace {

// A FileDescriptorProto in text format, so no generated class is needed. The name CountsEntry is
// not free: protobuf accepts a map entry type only if its name is the field's name in camel case
// plus Entry, so renaming counts means renaming it too. Node holds a Node, which the test for
// endless nesting needs.
constexpr const char* kSchema = R"(
name: "pbtest.proto" package: "pbtest" syntax: "proto3"
enum_type { name: "Kind" value { name: "KIND_NONE" number: 0 } value { name: "KIND_A" number: 1 }
            value { name: "KIND_B" number: 2 } }
message_type { name: "Sub" field { name: "v" number: 1 label: LABEL_OPTIONAL type: TYPE_FLOAT } }
message_type { name: "Node"
  field { name: "child" number: 1 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".pbtest.Node" } }
message_type {
  name: "Item"
  field { name: "id" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
  field { name: "name" number: 2 label: LABEL_OPTIONAL type: TYPE_STRING }
  field { name: "tags" number: 3 label: LABEL_REPEATED type: TYPE_INT32 options { packed: false } }
  field { name: "kind" number: 4 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".pbtest.Kind" }
  field { name: "big" number: 5 label: LABEL_OPTIONAL type: TYPE_INT64 }
  field { name: "sub" number: 6 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".pbtest.Sub" }
  field { name: "counts" number: 7 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".pbtest.Item.CountsEntry" }
  field { name: "subs" number: 8 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".pbtest.Sub" }
  field { name: "flag" number: 9 label: LABEL_OPTIONAL type: TYPE_BOOL }
  field { name: "blob" number: 10 label: LABEL_OPTIONAL type: TYPE_BYTES }
  nested_type { name: "CountsEntry" options { map_entry: true }
    field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 } }
}
)";

class PbTest : public ScriptTest {
  protected:
    // The checks here are EXPECT and not ASSERT because a fatal assertion returns from its
    // function, which a constructor does not allow. If the schema fails to parse, the test body
    // still runs and fails again further on.
    PbTest() {
        google::protobuf::FileDescriptorProto file;
        EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(kSchema, &file));
        google::protobuf::FileDescriptorSet set;
        *set.add_file() = file;
        schema = set.SerializeAsString();
        EXPECT_TRUE(Lua().RunLuaFunction("pb.load", {schema}).ToBool());
    }
    // The serialized descriptor set, kept so that a test can load the very same bytes a second
    // time.
    std::string schema;
};

// Covers the forms a script may use: an enum given by name comes back as its number, and a type
// name works with or without the leading dot. The value of big is 2^53 + 1, which a double cannot
// hold, so it travels as a string; as a Lua number it would come back as 9007199254740992.
TEST_F(PbTest, EncodeDecodeRoundTrip) {
    Run(R"(
        local bytes = pb.encode("pbtest.Item", {
            id = 7, name = "sword", tags = {3, 1, 2}, kind = "KIND_B", big = "9007199254740993",
            sub = { v = 1.5 }, counts = { a = 1, b = 2 }, subs = { {v = 1}, {v = 2} }, flag = true,
            blob = "\0\1\2",
        })
        msg = pb.decode(".pbtest.Item", bytes)
        empty = pb.decode("pbtest.Item", "")
    )");
    EXPECT_EQ(Eval("msg.id").ToInt(), 7);
    EXPECT_EQ(Eval("msg.name").ToString(), "sword");
    EXPECT_EQ(Eval("table.concat(msg.tags, ',')").ToString(), "3,1,2");
    EXPECT_EQ(Eval("msg.kind").ToInt(), 2);
    EXPECT_EQ(Eval("msg.big").ToString(), "9007199254740993");
    EXPECT_EQ(Eval("msg.sub.v").ToNumber(), 1.5);
    // Weighting b by ten shows both entries in one number: 1 + 2 * 10 = 21, while swapped values
    // would give 12.
    EXPECT_EQ(Eval("msg.counts.a + msg.counts.b * 10").ToInt(), 21);
    EXPECT_EQ(Eval("#msg.subs .. ':' .. msg.subs[2].v").ToString(), "2:2");
    EXPECT_TRUE(Eval("msg.flag").ToBool());
    EXPECT_EQ(Eval("#msg.blob").ToInt(), 3);
    // Scalars come back with their defaults; absent messages stay nil.
    EXPECT_EQ(Eval("empty.id").ToInt(), 0);
    EXPECT_EQ(Eval("empty.name").ToString(), "");
    EXPECT_EQ(Eval("#empty.tags").ToInt(), 0);
    EXPECT_TRUE(Eval("empty.sub").IsNil());
    EXPECT_FALSE(Eval("empty.flag").ToBool());
}

// Fields of tags the schema does not know survive a script's decode and encode, in the message
// and in nested ones, also when the script changes known fields on the way.
TEST_F(PbTest, UnknownFieldsAreKeptThroughARoundTrip) {
    // id = 7; sub = {v = 1.5, field 15 = 1}; field 20 = 5 (varint); field 21 = "xy" (bytes).
    const std::string wire(
        "\x08\x07"
        "\x32\x07\x0d\x00\x00\xc0\x3f\x78\x01"
        "\xa0\x01\x05"
        "\xaa\x01\x02xy",
        19);
    // The change to id is made between decode and encode on the same table, because the kept
    // fields belong to that table.
    Run("function RoundTrip(bytes, id) local m = pb.decode('pbtest.Item', bytes); m.id = id or m.id; "
        "return pb.encode('pbtest.Item', m) end");
    // Fields the schema knows are written first and the kept ones follow, at both levels, so whole
    // strings can be compared. With id 8 just the second byte differs: 08 07 becomes 08 08 and the
    // other 17 bytes stay.
    const std::pair<double, std::string> cases[] = {
        {7, wire},
        {8, "\x08\x08" + wire.substr(2)},
    };
    for (const auto& [id, expected] : cases) {
        const std::string got = Lua().RunLuaFunction("RoundTrip", {wire, id}).ToString();
        EXPECT_EQ(got, expected) << "id " << id;
    }
    // A table a script builds itself carries nothing extra.
    EXPECT_EQ(Eval("pb.encode('pbtest.Item', {id = 7})").ToString(), std::string("\x08\x07", 2));
}

TEST_F(PbTest, BadInputRaisesLuaErrorsNotCrashes) {
    struct Case {
        const char* code;
        const char* error;
    };
    // The expected texts are searched for as parts of the message. Backslashes are doubled so that
    // Lua, not C++, reads the escapes. The table that is its own child would recurse for ever
    // without a depth limit in the encoder.
    const Case cases[] = {
        {"pb.encode('pbtest.Nope', {})", "unknown type 'pbtest.Nope'"},
        {"pb.decode('pbtest.Nope', '')", "unknown type 'pbtest.Nope'"},
        // A misspelt table schema: the nearest of the client's schemas, and the caller's line.
        {"pb.decode('schemes.Monstr', '')",
         "test:1: pb.decode: unknown type 'schemes.Monstr' (did you mean \"schemes.Monster\"?)"},
        {"pb.decode('pbtest.Item', '\\255\\255\\255\\255')", "bad bytes for 'pbtest.Item'"},
        {"pb.encode('pbtest.Item', { id = 'x' })",
         "bad field 'pbtest.Item.id' (number expected, got string)"},
        {"pb.encode('pbtest.Item', { kind = 'KIND_Z' })", "no value 'KIND_Z'"},
        {"pb.encode('pbtest.Item', { tags = 5 })",
         "bad field 'pbtest.Item.tags' (table expected, got number)"},
        {"local t = {}; t.child = t; pb.encode('pbtest.Node', t)", "nested too deep"},
        {"pb.encode('pbtest.Item')", "bad argument #2 to 'pb.encode' (table expected, got no value)"},
    };
    for (const Case& c : cases) {
        std::string e = ErrorOf(c.code);
        EXPECT_NE(e.find(c.error), std::string::npos) << c.code << " -> " << e;
    }
    // Lua's '\10' is the byte 0x0A, a tag for field 1 with a length to follow, and the input ends
    // there.
    EXPECT_FALSE(Eval("pcall(pb.decode, 'pbtest.Item', '\\10')").ToBool());
    // Errors must leave the Lua stack balanced; a leftover value from one failed call would add up
    // over many.
    EXPECT_EQ(StackTop(), 0);
}

// pb.type gives the full name, the short name and the kind, and select picks one of them. Names
// listed by pb.types carry the leading dot, so the lookups in seen need it, and pb.fields follows
// the order of declaration: entry 4 is kind.
TEST_F(PbTest, LoadTypeTypesAndFields) {
    EXPECT_EQ(Eval("select(3, pb.type('pbtest.Item'))").ToString(), "message");
    EXPECT_EQ(Eval("select(2, pb.type('.pbtest.Kind'))").ToString(), "Kind");
    EXPECT_TRUE(Eval("pb.type('pbtest.Missing')").IsNil());
    Run(R"(
        seen = {}
        for name, basename, kind in pb.types() do seen[name] = kind end
        fields = {}
        for name, number, type in pb.fields('pbtest.Item') do fields[#fields + 1] = name .. number .. type end
    )");
    EXPECT_EQ(Eval("seen['.pbtest.Item'] .. seen['.pbtest.Kind']").ToString(), "messageenum");
    EXPECT_EQ(Eval("fields[1] .. ' ' .. fields[4]").ToString(), "id1int32 kind4.pbtest.Kind");
    EXPECT_EQ(Eval("pb.enum('pbtest.Kind', 'KIND_A')").ToInt(), 1);
    EXPECT_EQ(Eval("pb.enum('pbtest.Kind', 2)").ToString(), "KIND_B");
    // Loading the same set again is fine; garbage is refused with a reason.
    EXPECT_TRUE(Lua().RunLuaFunction("pb.load", {schema}).ToBool());
    // The letter g is 0x67, which reads as field 12 with wire type 7, a type that does not exist,
    // so parsing stops at the first byte.
    EXPECT_EQ(Eval("select(2, pb.load('garbage'))").ToString(), "bad descriptor set bytes");
    Run("pb.clear()");
    EXPECT_TRUE(Eval("pb.type('pbtest.Item')").IsNil());
}

// The fixture's constructor loads just the pbtest schema, so finding this type shows that it was
// there already.
TEST_F(PbTest, ClientSchemasArePreloaded) {
    EXPECT_EQ(Eval("select(3, pb.type('schemes.Skill'))").ToString(), "message");
}

}  // namespace
}  // namespace test

#include <google/protobuf/dynamic_message.h>

#include "src/script/bind/PbRow.hpp"

namespace test {
namespace {

TEST_F(PbTest, MessageRowsAreReadOnlyProxies) {
    google::protobuf::FileDescriptorProto file;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kSchema, &file));
    google::protobuf::DescriptorPool pool;
    ASSERT_NE(pool.BuildFile(file), nullptr);
    // The order of these locals matters: the message uses its factory's type data and the factory
    // uses the pool, and locals are destroyed in reverse order.
    google::protobuf::DynamicMessageFactory factory(&pool);
    std::unique_ptr<google::protobuf::Message> item(
        factory.GetPrototype(pool.FindMessageTypeByName("pbtest.Item"))->New());
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
        "id: 12 name: \"bow\" tags: 4 tags: 5 sub { v: 2.5 } subs { v: 1 } big: 9007199254740993",
        item.get()));
    lua_State* L = Lua().LuaState_;
    script::bind::PushPbRow(L, {item.get(), nullptr});
    lua_setglobal(L, "row");
    EXPECT_EQ(Eval("row.id").ToInt(), 12);
    EXPECT_EQ(Eval("row.name").ToString(), "bow");
    EXPECT_EQ(Eval("#row.tags .. ':' .. row.tags[1] .. row.tags[2]").ToString(), "2:45");
    EXPECT_EQ(Eval("row.sub.v").ToNumber(), 2.5);
    EXPECT_EQ(Eval("row.subs[1].v").ToNumber(), 1.0);
    EXPECT_EQ(Eval("row.big").ToString(), "9007199254740993");
    EXPECT_TRUE(Eval("row.nothing").IsNil());
    // A refused write must also leave the message as it was, so id is read again afterwards.
    EXPECT_NE(ErrorOf("row.id = 3").find("read-only"), std::string::npos);
    EXPECT_EQ(Eval("row.id").ToInt(), 12);
    // The fixture's Lua state outlives this function's locals, so the row is dropped and collected
    // while the message it points to still exists.
    Run("row = nil; collectgarbage()");
}

}  // namespace
}  // namespace test
