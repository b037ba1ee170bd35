#pragma once
// Every schema of the client (tables, data records, messages) as one descriptor set carried in
// the binary, and a descriptor pool built from it for code that works by message name (the
// scripts' codec, the table compiler, row proxies).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class Descriptor;
class DescriptorPool;
class Message;
}  // namespace google::protobuf

namespace config {

/// The serialized FileDescriptorSet of every .proto under src/, imports included.
std::string_view AllSchemasDescriptorSet();

/// A pool holding every schema of AllSchemasDescriptorSet, built on first use.
const google::protobuf::DescriptorPool& SchemaPool();

/// The message type of that full name ("schemes.Skill"), or null.
const google::protobuf::Descriptor* FindSchemaMessage(std::string_view fullName);

/// The full names of every message type of SchemaPool, nested ones too, sorted.
const std::vector<std::string>& SchemaMessageNames();

/// " (did you mean \"schemes.Monster\"?)" for a message name SchemaPool lacks, or "" when no
/// name is near.
std::string NearestSchemaHint(std::string_view fullName);

/// A new empty message of a type of SchemaPool (from a factory that lives as long as the process).
std::unique_ptr<google::protobuf::Message> NewSchemaMessage(const google::protobuf::Descriptor& type);

}  // namespace config
