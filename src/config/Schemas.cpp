/*
 * Decodes the descriptor set linked into the binary and builds a descriptor pool, a message
 * factory and a sorted name list from it. All three live in one registry that is created on the
 * first call needing it, and the public functions are thin views of that registry. A set that does
 * not decode or build is thrown as std::logic_error.
 */
#include "src/config/Schemas.hpp"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "engine/core/JsonKeys.hpp"

extern const unsigned char vor_all_schemas_descriptor_set[];
extern const std::size_t vor_all_schemas_descriptor_set_size;

namespace config {
namespace {

void AddNames(const google::protobuf::Descriptor& type, std::vector<std::string>& out) {
    out.push_back(type.full_name());
    // Goes down through nested types, so a type inside a type inside a message is listed too,
    // under its full dotted name.
    for (int i = 0; i < type.nested_type_count(); ++i) AddNames(*type.nested_type(i), out);
}

struct SchemaRegistry {
    google::protobuf::DescriptorPool pool;
    // The factory works on types of the pool, so the pool must stay declared before it: it is then
    // built first and destroyed last.
    google::protobuf::DynamicMessageFactory factory{&pool};
    std::vector<std::string> names;

    SchemaRegistry() {
        google::protobuf::FileDescriptorSet set;
        std::string_view bytes = AllSchemasDescriptorSet();
        if (!set.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
            throw std::logic_error("the embedded schema set does not decode");
        // protoc writes imports before their importers, so each file finds its dependencies.
        for (const auto& file : set.file()) {
            const google::protobuf::FileDescriptor* built = pool.BuildFile(file);
            if (!built) throw std::logic_error("schema file " + file.name() + " does not build");
            for (int i = 0; i < built->message_type_count(); ++i) AddNames(*built->message_type(i), names);
        }
        std::sort(names.begin(), names.end());
    }
};

SchemaRegistry& Registry() {
    // A local static is built once even if threads race for it; if its constructor throws, the
    // next call tries again.
    static SchemaRegistry registry;
    return registry;
}

}  // namespace

std::string_view AllSchemasDescriptorSet() {
    return {reinterpret_cast<const char*>(vor_all_schemas_descriptor_set),
            vor_all_schemas_descriptor_set_size};
}

const google::protobuf::DescriptorPool& SchemaPool() {
    return Registry().pool;
}

const google::protobuf::Descriptor* FindSchemaMessage(std::string_view fullName) {
    return Registry().pool.FindMessageTypeByName(std::string(fullName));
}

const std::vector<std::string>& SchemaMessageNames() {
    return Registry().names;
}

std::string NearestSchemaHint(std::string_view fullName) {
    const std::vector<std::string>& names = SchemaMessageNames();
    // These views point into the registry's own strings, which stay put after construction.
    const std::vector<std::string_view> known(names.begin(), names.end());
    const std::string nearest = eng::ClosestKey(fullName, known);
    return nearest.empty() ? std::string() : " (did you mean \"" + nearest + "\"?)";
}

std::unique_ptr<google::protobuf::Message> NewSchemaMessage(const google::protobuf::Descriptor& type) {
    // The prototype belongs to the factory and must not be deleted; only the new message made from
    // it passes to the caller.
    const google::protobuf::Message* prototype = Registry().factory.GetPrototype(&type);
    return std::unique_ptr<google::protobuf::Message>(prototype->New());
}

}  // namespace config
