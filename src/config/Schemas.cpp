#include "src/config/Schemas.hpp"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <cstddef>
#include <stdexcept>
#include <string>

extern const unsigned char vor_all_schemas_descriptor_set[];
extern const std::size_t vor_all_schemas_descriptor_set_size;

namespace config {
namespace {

struct SchemaRegistry {
    google::protobuf::DescriptorPool pool;
    google::protobuf::DynamicMessageFactory factory{&pool};

    SchemaRegistry() {
        google::protobuf::FileDescriptorSet set;
        std::string_view bytes = AllSchemasDescriptorSet();
        if (!set.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
            throw std::logic_error("the embedded schema set does not decode");
        // protoc writes imports before their importers, so each file finds its dependencies.
        for (const auto& file : set.file()) {
            if (!pool.BuildFile(file))
                throw std::logic_error("schema file " + file.name() + " does not build");
        }
    }
};

SchemaRegistry& Registry() {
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

std::unique_ptr<google::protobuf::Message> NewSchemaMessage(const google::protobuf::Descriptor& type) {
    const google::protobuf::Message* prototype = Registry().factory.GetPrototype(&type);
    return std::unique_ptr<google::protobuf::Message>(prototype->New());
}

}  // namespace config
