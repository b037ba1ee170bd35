#pragma once
// Decodes Protocol Buffers wire bytes straight into Lua tables, field by field, without building
// a message first: scripts decode their tables at start-up, and going through a reflected message
// costs a hash lookup, a copy and a virtual call per field. The tables are the ones the reflected
// path builds (every scalar with its default, repeated fields as arrays, maps keyed by their keys,
// message and oneof fields only when present).
#include <string_view>

struct lua_State;

namespace google::protobuf {
class Descriptor;
}

namespace script {

/// True when `type`'s tables can be decoded from the wire; the shapes it leaves out (closed
/// enums, groups, extensions) go through a reflected message instead.
bool PbWireTakes(const google::protobuf::Descriptor* type);

/// Pushes the table for `bytes` decoded as `type`. False on malformed bytes, with nothing pushed.
/// Throws std::runtime_error when messages nest deeper than the codec allows.
bool PbWireDecode(lua_State* L, const google::protobuf::Descriptor* type, std::string_view bytes);

/// Forgets the decoding plans; call whenever the descriptors they point into go away.
void PbWireForget();

}  // namespace script
