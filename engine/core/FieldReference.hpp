#pragma once
// The reference of every component type's serialised fields, written from the registrations:
// what a template or scene may give each component, with its JSON shape and default.
#include <string>

namespace eng {

/// Markdown: one section a component type, its fields with shape and default.
std::string FieldReferenceMarkdown();

}  // namespace eng
