// pb.encode sends each number as the number it is or refuses it: values at and one past every
// integer type's limits, fractions, inf and NaN, floats past their range, misspelt names and two
// members of one oneof. What was sent is read back by libprotobuf itself, not by our decoder; the
// nesting libprotobuf parses, our decoder parses too.
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "src/script/LuaManager.hpp"
#include "tests/script/ScriptFixture.hpp"

namespace test {
namespace {

namespace gpb = google::protobuf;

// A FileDescriptorProto in text form. Maps are spelled out as protoc would write them: a repeated
// field of a nested entry message marked map_entry, with key as field 1 and value as field 2.
// Under proto3 a zero in a plain field is not sent, while a member of the oneof keeps its presence
// even at zero. Node contains itself both directly and through a map, which lets the nesting test
// build chains of either kind.
constexpr const char* kLimitsSchema = R"(
name: "limits.proto" package: "limits" syntax: "proto3"
enum_type { name: "Kind" value { name: "KIND_NONE" number: 0 } value { name: "KIND_A" number: 1 } }
message_type {
  name: "Limits"
  field { name: "i32" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
  field { name: "s32" number: 2 label: LABEL_OPTIONAL type: TYPE_SINT32 }
  field { name: "sf32" number: 3 label: LABEL_OPTIONAL type: TYPE_SFIXED32 }
  field { name: "u32" number: 4 label: LABEL_OPTIONAL type: TYPE_UINT32 }
  field { name: "f32" number: 5 label: LABEL_OPTIONAL type: TYPE_FIXED32 }
  field { name: "kind" number: 6 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".limits.Kind" }
  field { name: "i64" number: 7 label: LABEL_OPTIONAL type: TYPE_INT64 }
  field { name: "u64" number: 8 label: LABEL_OPTIONAL type: TYPE_UINT64 }
  field { name: "fl" number: 9 label: LABEL_OPTIONAL type: TYPE_FLOAT }
  field { name: "db" number: 10 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
  field { name: "byId" number: 11 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".limits.Limits.ByIdEntry" }
  field { name: "name" number: 12 label: LABEL_OPTIONAL type: TYPE_STRING }
  field { name: "a" number: 13 label: LABEL_OPTIONAL type: TYPE_INT32 oneof_index: 0 }
  field { name: "b" number: 14 label: LABEL_OPTIONAL type: TYPE_STRING oneof_index: 0 }
  field { name: "list" number: 15 label: LABEL_REPEATED type: TYPE_UINT32 }
  oneof_decl { name: "choice" }
  nested_type { name: "ByIdEntry" options { map_entry: true }
    field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 } }
}
message_type { name: "Node"
  field { name: "child" number: 1 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".limits.Node" }
  field { name: "kids" number: 2 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".limits.Node.KidsEntry" }
  nested_type { name: "KidsEntry" options { map_entry: true }
    field { name: "key" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "value" number: 2 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".limits.Node" } }
}
)";

// Gives one schema to both sides: pb.load gets it as serialized bytes, libprotobuf gets it in its
// descriptor pool. What Lua encodes can then be parsed with dynamic messages, without generated
// classes.
class PbEncodeLimitsTest : public ScriptTest {
  protected:
    PbEncodeLimitsTest() {
        EXPECT_TRUE(gpb::TextFormat::ParseFromString(kLimitsSchema, &file));
        // pb.load takes a whole FileDescriptorSet, the form protoc writes, so the single file is
        // wrapped in one.
        gpb::FileDescriptorSet set;
        *set.add_file() = file;
        EXPECT_TRUE(Lua().RunLuaFunction("pb.load", {set.SerializeAsString()}).ToBool());
        // BuildFile returns null when the descriptor does not hold together, for example when a
        // type_name cannot be resolved. EXPECT is used because googletest's ASSERT macros need a
        // function that returns void, which a constructor is not.
        EXPECT_NE(pool.BuildFile(file), nullptr);
    }
    /// The bytes as libprotobuf reads them, in its text form ("" for an empty message).
    std::string AsProtobufSees(const std::string& bytes, const char* type = "limits.Limits") {
        std::unique_ptr<gpb::Message> m(factory.GetPrototype(pool.FindMessageTypeByName(type))->New());
        if (!m->ParseFromString(bytes)) return "(libprotobuf refuses the bytes)";
        gpb::TextFormat::Printer printer;
        // Single-line output ends in a space, which is stripped below so that callers can compare
        // whole strings such as "i32: 3".
        printer.SetSingleLineMode(true);
        std::string text;
        printer.PrintToString(*m, &text);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    gpb::FileDescriptorProto file;
    gpb::DescriptorPool pool;
    // Declared after pool so that it is destroyed first: its prototypes refer to the pool's
    // descriptors.
    gpb::DynamicMessageFactory factory{&pool};
};

TEST_F(PbEncodeLimitsTest, IntegersAtTheirLimitsGoOutExactlyAndOnePastIsRefused) {
    struct Case {
        const char* table;  // Lua table constructor
        const char* sent;   // what libprotobuf reads, or null when pb.encode must refuse
    };
    // In Lua ^ gives a double, which holds every whole number exactly up to 2^53. Just below 2^63
    // doubles are 1024 apart and just below 2^64 they are 2048 apart, so the true 64-bit maxima
    // are given as decimal strings. 1.8e19 is above 2^63, so a detour through a signed integer
    // would spoil it. A kind of 2147483647 goes through without an enum value of that number,
    // since proto3 enums are open.
    const Case cases[] = {
        {"{i32 = 2^31 - 1}", "i32: 2147483647"},
        {"{i32 = -2^31}", "i32: -2147483648"},
        {"{i32 = 2^31}", nullptr},
        {"{i32 = -2^31 - 1}", nullptr},
        {"{i32 = 1e10}", nullptr},
        {"{s32 = 2^31 - 1}", "s32: 2147483647"},
        {"{s32 = -2^31}", "s32: -2147483648"},
        {"{s32 = 2^31}", nullptr},
        {"{s32 = -2^31 - 1}", nullptr},
        {"{sf32 = -2^31}", "sf32: -2147483648"},
        {"{sf32 = 2^31}", nullptr},
        {"{u32 = 2^32 - 1}", "u32: 4294967295"},
        {"{u32 = 2^32}", nullptr},
        {"{u32 = -1}", nullptr},
        {"{f32 = 2^32 - 1}", "f32: 4294967295"},
        {"{f32 = 2^32}", nullptr},
        {"{f32 = -1}", nullptr},
        {"{kind = 2^31 - 1}", "kind: 2147483647"},
        {"{kind = 2^31}", nullptr},
        {"{kind = -2^31 - 1}", nullptr},
        {"{i64 = -2^63}", "i64: -9223372036854775808"},
        {"{i64 = 2^63 - 1024}", "i64: 9223372036854774784"},  // the largest double below 2^63
        {"{i64 = 2^63}", nullptr},
        {"{i64 = '9223372036854775807'}", "i64: 9223372036854775807"},
        {"{i64 = '9223372036854775808'}", nullptr},
        {"{u64 = 2^64 - 2048}", "u64: 18446744073709549568"},  // the largest double below 2^64
        {"{u64 = 1.8e19}", "u64: 18000000000000000000"},
        {"{u64 = 2^64}", nullptr},
        {"{u64 = '18446744073709551615'}", "u64: 18446744073709551615"},
        {"{u64 = -1}", nullptr},
        {"{u64 = -0.5}", nullptr},
        {"{byId = {[2^31 - 1] = 1}}", "byId { key: 2147483647 value: 1 }"},
        {"{byId = {[2^31] = 1}}", nullptr},
        {"{byId = {[1] = 2^31}}", nullptr},
        {"{list = {2^32 - 1}}", "list: 4294967295"},
        {"{list = {2^32}}", nullptr},
    };
    for (const Case& c : cases) {
        const std::string code = std::string("pb.encode('limits.Limits', ") + c.table + ")";
        if (c.sent) {
            EXPECT_EQ(AsProtobufSees(Eval(code).ToString()), c.sent) << c.table;
        } else {
            const std::string e = ErrorOf(code);
            EXPECT_NE(e.find("bad value"), std::string::npos) << c.table << " -> " << e;
            // The map rows pass through here too, so the error must name limits.Limits and not the
            // entry type ByIdEntry. The open bracket checks that a reason follows.
            EXPECT_NE(e.find("of message 'limits.Limits' ("), std::string::npos) << c.table << " -> " << e;
        }
    }
    EXPECT_EQ(StackTop(), 0);
}

TEST_F(PbEncodeLimitsTest, FractionsInfinitiesAndNaNAreRefusedByIntegerFields) {
    const char* fields[] = {"i32", "s32", "sf32", "u32", "f32", "kind", "i64", "u64"};
    // 0.5 and -0.5 would become 0 if the encoder simply cut off the fraction. 0/0 is NaN, which
    // fails every ordered comparison, so a range check written as "below min or above max" would
    // let it pass.
    const char* values[] = {"3.7", "0.5", "-0.5", "math.huge", "-math.huge", "0/0"};
    for (const char* f : fields)
        for (const char* v : values) {
            const std::string code = std::string("pb.encode('limits.Limits', {") + f + " = " + v + "})";
            const std::string e = ErrorOf(code);
            // The quotes around the name matter: without them f32 would also match an error about
            // sf32.
            EXPECT_NE(e.find(std::string("for field '") + f + "'"), std::string::npos) << code << " -> " << e;
        }
    // The message, the field and the value are named.
    EXPECT_NE(
        ErrorOf("pb.encode('limits.Limits', {i32 = 3.7})")
            .find(
                "bad value 3.7 for field 'i32' of message 'limits.Limits' (int32 takes whole numbers only)"),
        std::string::npos);
    EXPECT_NE(ErrorOf("pb.encode('limits.Limits', {i32 = 2^31})")
                  .find("bad value 2147483648 for field 'i32' of message 'limits.Limits' (int32 takes "
                        "-2147483648 to 2147483647)"),
              std::string::npos);
    EXPECT_NE(ErrorOf("pb.encode('limits.Limits', {byId = {[2^31] = 1}})")
                  .find("bad value 2147483648 for key of map field 'byId' of message 'limits.Limits'"),
              std::string::npos);
    // This string is 2^64, one past the largest uint64. A value given as a string is quoted in the
    // error, unlike a number.
    EXPECT_NE(ErrorOf("pb.encode('limits.Limits', {u64 = '18446744073709551616'})")
                  .find("bad value '18446744073709551616' for field 'u64'"),
              std::string::npos);
    // Whole numbers written as floats are fine.
    EXPECT_EQ(AsProtobufSees(Eval("pb.encode('limits.Limits', {i32 = 3.0, u64 = 0})").ToString()), "i32: 3");
}

TEST_F(PbEncodeLimitsTest, FloatsPastTheirRangeAreRefusedAndDoublesAreNot) {
    EXPECT_EQ(AsProtobufSees(Eval("pb.encode('limits.Limits', {fl = 3.4e38})").ToString()), "fl: 3.4e+38");
    // Narrowed to a float, 1e39 would turn into infinity, so it is refused instead of being sent
    // as another value.
    EXPECT_NE(ErrorOf("pb.encode('limits.Limits', {fl = 1e39})").find("bad value 1e+39 for field 'fl'"),
              std::string::npos);
    EXPECT_NE(ErrorOf("pb.encode('limits.Limits', {fl = -1e39})").find("for field 'fl'"), std::string::npos);
    // Infinity asked for by the script is a value a float can hold, so it is sent as it is.
    EXPECT_EQ(AsProtobufSees(Eval("pb.encode('limits.Limits', {fl = math.huge})").ToString()), "fl: inf");
    EXPECT_EQ(AsProtobufSees(Eval("pb.encode('limits.Limits', {db = 1e39})").ToString()), "db: 1e+39");
}

TEST_F(PbEncodeLimitsTest, MisspeltNamesAndTwoMembersOfAOneofAreRefused) {
    EXPECT_NE(ErrorOf("pb.encode('limits.Limits', {Nmae = 'x'})")
                  .find("unknown field 'Nmae' in message 'limits.Limits' (did you mean 'name'?)"),
              std::string::npos);
    EXPECT_NE(ErrorOf("pb.encode('limits.Limits', {[1] = 5})").find("unknown field '(number key)'"),
              std::string::npos);
    // Lua walks table keys in no fixed order, yet the message has to name a before b.
    EXPECT_NE(ErrorOf("pb.encode('limits.Limits', {a = 1, b = 'x'})")
                  .find("fields 'a' and 'b' of message 'limits.Limits' are both set"),
              std::string::npos);
    EXPECT_EQ(AsProtobufSees(Eval("pb.encode('limits.Limits', {b = 'x'})").ToString()), "b: \"x\"");
    // A zero in a oneof still has to be sent, because it tells which member is set; in the plain
    // field u64 above, a zero leaves no trace.
    EXPECT_EQ(AsProtobufSees(Eval("pb.encode('limits.Limits', {a = 0})").ToString()), "a: 0");
}

// libprotobuf parses 100 levels of nesting below the top message and refuses 101; a map entry
// and its value message are a level each.
TEST_F(PbEncodeLimitsTest, DecodeTakesTheNestingLibprotobufTakes) {
    gpb::DynamicMessageFactory f(&pool);
    const gpb::Descriptor* node = pool.FindMessageTypeByName("limits.Node");
    // Builds a Node with the given number of levels nested below the top message and returns its
    // bytes. root owns the whole chain, while m moves on to the deepest Node.
    const auto chain = [&](int levels, bool viaMap) {
        std::unique_ptr<gpb::Message> root(f.GetPrototype(node)->New());
        gpb::Message* m = root.get();
        for (int i = 0; i < levels;) {
            const gpb::Reflection* r = m->GetReflection();
            // A map step uses two levels, the entry and its value, so it needs two left. For 101
            // levels through maps that makes 50 map steps and one last child.
            if (viaMap && levels - i >= 2) {
                gpb::Message* entry = r->AddMessage(m, node->FindFieldByName("kids"));
                entry->GetReflection()->SetInt32(entry, entry->GetDescriptor()->FindFieldByName("key"), i);
                m = entry->GetReflection()->MutableMessage(entry,
                                                           entry->GetDescriptor()->FindFieldByName("value"));
                i += 2;
            } else {
                m = r->MutableMessage(m, node->FindFieldByName("child"));
                i += 1;
            }
        }
        return root->SerializeAsString();
    };
    Run("function SetBytes(b) bytes = b end");
    for (bool viaMap : {false, true}) {
        for (int levels : {100, 101}) {
            const std::string bytes = chain(levels, viaMap);
            std::unique_ptr<gpb::Message> check(f.GetPrototype(node)->New());
            const bool libprotobuf = check->ParseFromString(bytes);
            // If libprotobuf changed its default limit, the comparison below would no longer test
            // the edge, so the test stops here.
            ASSERT_EQ(libprotobuf, levels == 100) << "libprotobuf's own limit moved";
            Lua().RunLuaFunction("SetBytes", {bytes});
            // pcall turns a decode error into false as its first result, and that is the one read
            // here.
            const bool ours = Eval("pcall(pb.decode, 'limits.Node', bytes)").ToBool();
            EXPECT_EQ(ours, libprotobuf) << levels << " levels" << (viaMap ? " through maps" : "");
        }
    }
}

}  // namespace
}  // namespace test
