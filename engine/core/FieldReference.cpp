/*
 * Builds a Markdown reference from the type registry, with a section for each type and a table row
 * for each of its own fields. Defaults are read from a live object: the type's factory makes a
 * component, each field's reader turns its value into JSON, and the text is shortened and escaped
 * for a table cell. A factory or reader that throws a standard exception costs only the default
 * text, not the document.
 */
#include "engine/core/FieldReference.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/TypeRegistry.hpp"

namespace eng {
namespace {

std::string Cell(std::string text) {
    // Resumes two characters on, past the added backslash and the pipe itself; one would find the
    // same pipe forever. "a|b" becomes "a\|b".
    for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
        text.replace(at, 1, "\\|");
    return text;
}

/// Floats read back as the double nearest them ("0.10000000149011612"); six digits say it as
/// it was written.
void Tidy(nlohmann::json& j) {
    if (j.is_number_float()) {
        // Six significant digits also round large floats: 1234567.0 shows as 1234570.0. Integers
        // are not floats to the JSON library and stay exact.
        j = std::stod(fmt::format("{:.6g}", j.get<double>()));
    } else if (j.is_structured()) {
        // Items are visited by reference, so nested arrays and objects are changed in place.
        for (auto& item : j) Tidy(item);
    }
}

/// The default as a file would write it; long values are cut, since the table is for reading.
std::string DefaultText(const FieldReader& reader, const Component* fresh) {
    if (!fresh || !reader.value) return "";
    std::string text;
    // Covers dump as well as the reader, since dump throws on text that is not valid UTF-8.
    try {
        nlohmann::json value = reader.value(*fresh);
        Tidy(value);
        text = value.dump();
    } catch (const std::exception&) {
        return "";
    }
    // 57 characters and three dots make 60. The cut comes before escaping, so it cannot split an
    // escaped pipe, though escaping may lengthen the result again.
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return "`" + Cell(text) + "`";
}

}  // namespace

std::string FieldReferenceMarkdown() {
    std::string out =
        "# Component fields\n\n"
        "Every component type a template (`.prefab`) or a scene (`.scene`) may name, with the fields its\n"
        "`components` entry may give, written from the client's registrations by `vorclient --dump-api DIR`\n"
        "(`DIR/components.md`; copy it here). A field not given keeps its default; a key a type does not\n"
        "have is an error naming the nearest field it does have. A type also takes the fields of the types\n"
        "it derives from.\n";
    for (const TypeInfo* type : TypeRegistry::Instance().All()) {
        out += fmt::format("\n## {}\n\n", type->name);
        std::vector<std::string> about;
        if (type->base) about.push_back(fmt::format("Derives from `{}`.", type->base->name));
        if (!type->factory) about.push_back("Not added by name (made by the client itself).");
        if (type->singleInstance) about.push_back("At most one an object.");
        if (!about.empty()) out += fmt::format("{}\n\n", fmt::join(about, " "));
        if (type->fields.empty()) {
            out += "No fields of its own.\n";
            continue;
        }
        // Stays null when the type has no factory or the factory throws; the rows are then written
        // with empty defaults.
        std::unique_ptr<Component> fresh;
        if (type->factory) {
            try {
                fresh = type->factory();
            } catch (const std::exception&) {
            }
        }
        std::vector<std::string> names;
        for (const auto& [name, reader] : type->fields) names.push_back(name);
        // Sorted by name so that the output does not depend on the order the field container
        // yields.
        std::sort(names.begin(), names.end());
        out += "| field | shape | default |\n|---|---|---|\n";
        for (const std::string& name : names) {
            const FieldReader& reader = type->fields.at(name);
            // The shape is escaped too, because a pipe in it would open another column.
            out += fmt::format("| `{}` | {} | {} |\n", name,
                               Cell(reader.shape.empty() ? "(see the type)" : reader.shape),
                               DefaultText(reader, fresh.get()));
        }
    }
    return out;
}

}  // namespace eng
