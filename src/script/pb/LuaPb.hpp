#pragma once
// The scripts' Protocol Buffers codec ("pb"), over a descriptor pool of its own and dynamic
// messages:
//   pb.load(descriptor_set_bytes) -> true | false, message
//   pb.encode(type, table) -> bytes          pb.decode(type, bytes) -> table
//   pb.type(name) -> full name, short name, "message" | "enum"  (nil when unknown)
//   pb.types() -> iterator of (full name, short name, kind)
//   pb.fields(name) -> iterator of (name, number, type, default, label) or, for enums, (name, number)
//   pb.enum(type, name_or_number) -> number | name
//   pb.clear()
// Decoded tables hold every scalar field (defaults included), repeated fields as arrays from 1,
// maps as tables keyed by their keys, and only the message fields that are present; enums
// decode as numbers and encode from numbers or names; 64-bit integers beyond 2^53 decode as
// decimal strings and encode from numbers or decimal strings. Unknown types and bad bytes raise
// Lua errors.
#include <string>
#include <string_view>

struct lua_State;

namespace google::protobuf {
class Descriptor;
class Message;
class MessageFactory;
}  // namespace google::protobuf

extern "C" int luaopen_pb(lua_State* L);

namespace script {

/// Adds every file of a serialized FileDescriptorSet to the codec's pool. Files already there
/// with the same content are skipped. False (with the reason) when the set is bad.
bool PbLoad(std::string_view descriptorSet, std::string* error = nullptr);
/// The codec's message type of that name (a leading '.' allowed), or null.
const google::protobuf::Descriptor* PbFindMessage(std::string_view name);
/// Makes messages of the codec's types.
google::protobuf::MessageFactory& PbMessageFactory();
/// Pushes the table of a parsed message, as pb.decode builds it from a message's bytes.
void PbPushMessage(lua_State* L, const google::protobuf::Message& msg);
/// Keeps the wire bytes of fields of unknown tags for a decoded table, so that encoding the
/// table writes them again; PbUnknownFields gives them back ("" when there are none).
void PbKeepUnknownFields(lua_State* L, int table, std::string_view bytes);
std::string PbUnknownFields(lua_State* L, int table);
/// Forgets every schema.
void PbClear();

}  // namespace script
