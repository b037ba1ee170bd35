#pragma once
// The scene as JSON, for tools and tests: every root object with its children (name, tag, layer,
// active flags, transforms, components with the fields we know how to read), the cameras in
// drawing order, and the UI widgets with their screen rectangles. Needs no graphics context.
#include <filesystem>
#include <nlohmann/json_fwd.hpp>

namespace eng {
class Component;
}

namespace eng::gl {

nlohmann::json DumpScene();
/// {"type", "enabled", "fields": {...}} of one component (the fields of the kinds we know).
nlohmann::json DescribeComponent(const Component& component);
/// Written through a temporary file and a rename; false (and an error log) when it cannot be.
bool WriteSceneDump(const std::filesystem::path& file);

}  // namespace eng::gl
