#pragma once
// The script API reference, written from what the attached state's registrations say: Lua
// annotation stubs (---@class, ---@field, ---@param, ---@return) that Lua editors read for
// completion, one file per class under DIR/lua/, and a Markdown reference, DIR/script-api.md.
#include <filesystem>
#include <string>
#include <vector>

namespace script::bind {

/// Writes the reference of every class, global function and enumeration registered so far.
/// False, with the reason in `error`, when a file cannot be written.
bool WriteScriptApi(const std::filesystem::path& dir, std::string* error);

/// The Markdown reference alone (what WriteScriptApi puts in script-api.md).
std::string ScriptApiMarkdown();

/// Where the notes and the registrations disagree: a member with no note or a note with no
/// member, parameter names that do not match a way to call it, notes that cannot be read.
std::vector<std::string> ApiNoteProblems();

}  // namespace script::bind
