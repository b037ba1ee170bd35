#include "src/script/bind/ApiDump.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <system_error>
#include <vector>

#include "src/script/bind/Kit.hpp"
#include "src/script/bind/State.hpp"

namespace script::bind {
namespace {

std::string Name(TypeNameFn f) {
    return f ? f() : "any";
}

/// A Markdown table cell: its bars escaped.
std::string Cell(std::string text) {
    for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
        text.replace(at, 1, "\\|");
    return text;
}

/// The values an enumeration table holds in the running state (some are filled after they are
/// registered), ordered by value, then name.
std::vector<std::pair<std::string, lua_Integer>> LiveValues(
    const std::string& path, const std::vector<std::pair<std::string, lua_Integer>>& known) {
    StateData* s = Current();
    std::vector<std::pair<std::string, lua_Integer>> out;
    if (!s) return known;
    lua_State* L = s->L;
    StackRestore restore(L);
    GetPath(L, path);
    if (!lua_istable(L, -1)) return known;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
            out.emplace_back(lua_tostring(L, -2), lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return out;
}

bool IsIdentifier(const std::string& s) {
    static const std::set<std::string> keywords = {
        "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",    "in",
        "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while", "goto"};
    if (s.empty() || keywords.count(s)) return false;
    if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

/// "obj:M(integer, string) -> boolean" or "Class.M(...)".
std::string CallText(const std::string& owner, const MemberDoc& d, const SignatureDoc* sig) {
    if (!sig) return fmt::format("{}.{}(...)", owner, d.name);
    std::vector<std::string> params;
    for (TypeNameFn p : sig->params) params.push_back(Name(p));
    if (sig->varargs) params.push_back("...");
    std::string text = fmt::format("{}{}{}({})", sig->takesSelf ? "obj" : owner, sig->takesSelf ? ":" : ".",
                                   d.name, fmt::join(params, ", "));
    if (sig->result) text += " -> " + Name(sig->result);
    return text;
}

std::string EnumText(const std::string& path, const MemberDoc& d) {
    std::vector<std::string> parts;
    for (const auto& [k, v] : LiveValues(path, d.values)) parts.push_back(fmt::format("{} = {}", k, v));
    return fmt::format("{}", fmt::join(parts, ", "));
}

std::vector<const ClassInfo*> SortedClasses(const StateData& s) {
    std::vector<const ClassInfo*> classes;
    for (const auto& [name, info] : s.byName) classes.push_back(info);
    std::sort(classes.begin(), classes.end(),
              [](const ClassInfo* a, const ClassInfo* b) { return a->name < b->name; });
    return classes;
}

std::vector<const MemberDoc*> Sorted(const std::vector<MemberDoc>& docs) {
    std::vector<const MemberDoc*> out;
    for (const MemberDoc& d : docs) out.push_back(&d);
    std::sort(out.begin(), out.end(),
              [](const MemberDoc* a, const MemberDoc* b) { return a->name < b->name; });
    return out;
}

std::string PropertyKind(const MemberDoc& d) {
    std::string kind = d.isStatic ? "static property" : "property";
    if (!d.writable) kind += ", read-only";
    if (!d.readable) kind += ", write-only";
    return kind;
}

// ---------------------------------------------------------------- Markdown

void MarkdownClass(std::string& out, const ClassInfo& c) {
    out += fmt::format("\n## {}\n\n", c.name);
    if (c.parent) out += fmt::format("Inherits every member of `{}`.\n\n", c.parent->name);
    if (c.docs.empty()) {
        out += "No members of its own.\n";
        return;
    }
    out += "| member | kind | use |\n|---|---|---|\n";
    for (const MemberDoc& d : c.docs) {
        switch (d.kind) {
            case MemberDoc::Kind::Function: {
                std::vector<std::string> calls;
                if (d.overloads.empty()) calls.push_back(CallText(c.name, d, nullptr));
                for (const SignatureDoc& sig : d.overloads) calls.push_back(CallText(c.name, d, &sig));
                const bool instance = !d.overloads.empty() && d.overloads.front().takesSelf;
                out += fmt::format("| `{}` | {} | `{}` |\n", d.name,
                                   d.name == "New" ? "constructor"
                                   : instance      ? "method"
                                                   : "function",
                                   Cell(fmt::format("{}", fmt::join(calls, "`<br>`"))));
                break;
            }
            case MemberDoc::Kind::Property:
                out += fmt::format("| `{}` | {} | `{}` |\n", d.name, PropertyKind(d), Cell(Name(d.type)));
                break;
            case MemberDoc::Kind::Enum:
                out +=
                    fmt::format("| `{}` | enumeration | {} |\n", d.name, EnumText(c.name + "." + d.name, d));
                break;
            case MemberDoc::Kind::Value:
                out += fmt::format("| `{}` | value | |\n", d.name);
                break;
        }
    }
}

// ---------------------------------------------------------------- Lua stubs

/// `a = a or {}` for every enclosing table of a dotted name.
std::string Enclosing(const std::string& dotted) {
    std::string out;
    for (size_t dot = dotted.find('.'); dot != std::string::npos; dot = dotted.find('.', dot + 1)) {
        const std::string prefix = dotted.substr(0, dot);
        out += fmt::format("{0} = {0} or {{}}\n", prefix);
    }
    return out;
}

std::string FunType(const std::string& owner, const SignatureDoc& sig) {
    std::vector<std::string> params;
    if (sig.takesSelf) params.push_back("self: " + owner);
    for (size_t i = 0; i < sig.params.size(); ++i)
        params.push_back(fmt::format("arg{}: {}", i + 1, Name(sig.params[i])));
    if (sig.varargs) params.push_back("...: any");
    std::string text = fmt::format("fun({})", fmt::join(params, ", "));
    if (sig.result) text += ": " + Name(sig.result);
    return text;
}

void StubFunction(std::string& out, const std::string& owner, const MemberDoc& d) {
    const SignatureDoc* main = d.overloads.empty() ? nullptr : &d.overloads.front();
    for (size_t i = 1; i < d.overloads.size(); ++i)
        out += "---@overload " + FunType(owner, d.overloads[i]) + "\n";
    std::vector<std::string> args;
    if (main) {
        for (size_t i = 0; i < main->params.size(); ++i) {
            out += fmt::format("---@param arg{} {}\n", i + 1, Name(main->params[i]));
            args.push_back(fmt::format("arg{}", i + 1));
        }
        if (main->varargs) {
            out += "---@param ... any\n";
            args.push_back("...");
        }
        if (main->result) out += fmt::format("---@return {}\n", Name(main->result));
    } else {
        out += "---@param ... any\n---@return any\n";
        args.push_back("...");
    }
    const std::string list = fmt::format("{}", fmt::join(args, ", "));
    if (!IsIdentifier(d.name))
        out += fmt::format("{}[\"{}\"] = function({}{}{}) end\n\n", owner, d.name,
                           main && main->takesSelf ? "self" : "",
                           main && main->takesSelf && !args.empty() ? ", " : "", list);
    else
        out += fmt::format("function {}{}{}({}) end\n\n", owner, main && main->takesSelf ? ":" : ".", d.name,
                           list);
}

void StubEnum(std::string& out, const std::string& fullName, const MemberDoc& d) {
    out += fmt::format("---@enum {}\n{} = {{\n", fullName, fullName);
    for (const auto& [k, v] : LiveValues(fullName, d.values)) {
        if (IsIdentifier(k))
            out += fmt::format("    {} = {},\n", k, v);
        else
            out += fmt::format("    [\"{}\"] = {},\n", k, v);
    }
    out += "}\n\n";
}

std::string StubClass(const ClassInfo& c) {
    std::string out = "---@meta\n-- Written by vorclient --dump-api from the client's registrations.\n\n";
    out += Enclosing(c.name);
    out += fmt::format("---@class {}{}\n", c.name, c.parent ? " : " + c.parent->name : "");
    for (const MemberDoc& d : c.docs) {
        if (d.kind != MemberDoc::Kind::Property || !IsIdentifier(d.name)) continue;
        std::string note;
        if (d.isStatic) note += " static";
        if (!d.writable) note += " read-only";
        if (!d.readable) note += " write-only";
        out += fmt::format("---@field {} {}{}\n", d.name, Name(d.type),
                           note.empty() ? "" : " @" + note.substr(1));
    }
    out += fmt::format("{} = {{}}\n\n", c.name);
    for (const MemberDoc& d : c.docs) {
        if (d.kind == MemberDoc::Kind::Function) StubFunction(out, c.name, d);
        if (d.kind == MemberDoc::Kind::Enum && IsIdentifier(d.name)) StubEnum(out, c.name + "." + d.name, d);
        if (d.kind == MemberDoc::Kind::Value && IsIdentifier(d.name))
            out += fmt::format("{}.{} = nil\n\n", c.name, d.name);
    }
    return out;
}

std::string StubGlobals(const GlobalDocs& g) {
    std::string out = "---@meta\n-- Written by vorclient --dump-api from the client's registrations.\n\n";
    for (const MemberDoc* d : Sorted(g.enums)) {
        out += Enclosing(d->name);
        StubEnum(out, d->name, *d);
    }
    for (const MemberDoc* d : Sorted(g.functions)) {
        const size_t dot = d->name.rfind('.');
        MemberDoc local = *d;
        std::string owner;
        if (dot != std::string::npos) {
            owner = d->name.substr(0, dot);
            local.name = d->name.substr(dot + 1);
            out += Enclosing(d->name);
        }
        if (owner.empty()) {
            std::string text;
            StubFunction(text, "_G", local);
            // Global functions read better without the "_G." prefix.
            if (text.find("function _G.") != std::string::npos)
                text.replace(text.find("function _G."), 12, "function ");
            out += text;
        } else {
            StubFunction(out, owner, local);
        }
    }
    return out;
}

bool WriteText(const std::filesystem::path& file, const std::string& text, std::string* error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

std::string ScriptApiMarkdown() {
    StateData* s = Current();
    if (!s) return {};
    std::string out =
        "# Script API\n\n"
        "Every class, member, function and enumeration the client registers for its scripts, written from\n"
        "the registrations themselves. Regenerate with `vorclient --dump-api DIR` (it also writes Lua\n"
        "annotation stubs for editors under `DIR/lua/`) and copy `DIR/script-api.md` here.\n\n"
        "Instance members are used on an object (`obj:Method(...)`, `obj.field`), static ones on the class\n"
        "table (`Class.Function(...)`, `Class.field`); a member a class does not have is an error.\n\n"
        "Scene objects and components are weak handles: using a destroyed one is a Lua error naming its\n"
        "class, and `IsNull(o)` is true for it. Everything else a script is given (timer events, bundles,\n"
        "assets, notifications) keeps what it belongs to alive as long as the script holds it.\n"
        "\n## The pb module\n\n"
        "`pb.load(descriptor_set)`, `pb.encode(type, table) -> bytes`, `pb.decode(type, bytes) -> table`,\n"
        "`pb.type(name)`, `pb.types()`, `pb.fields(name)`, `pb.enum(type, name or number)`, `pb.clear()`.\n"
        "`pb.encode` sends every value as it is or raises an error naming the message, the field and the\n"
        "value; it refuses:\n\n"
        "- for integer fields (int32, sint32, sfixed32, uint32, fixed32, enum numbers, int64, sint64,\n"
        "  sfixed64, uint64, fixed64, map keys and values): fractions, inf, NaN and numbers outside the\n"
        "  type (uint64 takes up to 2^64 - 1; 64-bit fields also take decimal text, for values past 2^53);\n"
        "- for float fields: a finite number past the float range (it would become infinity);\n"
        "- a key that is not a field of the message (the error names the nearest field), and two members\n"
        "  of one oneof set together.\n\n"
        "`pb.decode` reads messages nested up to 100 levels deep, as libprotobuf does (a map entry and its\n"
        "value are a level each).\n";
    out += "\n## Global functions\n\n| function | use |\n|---|---|\n";
    for (const MemberDoc* d : Sorted(s->globals.functions)) {
        std::vector<std::string> calls;
        const std::string bare = d->name;
        if (d->overloads.empty()) calls.push_back(bare + "(...)");
        for (const SignatureDoc& sig : d->overloads) {
            std::string text = CallText("", *d, &sig);
            calls.push_back(text.substr(1));  // no owner: drop the leading "."
        }
        out += fmt::format("| `{}` | `{}` |\n", d->name, Cell(fmt::format("{}", fmt::join(calls, "`<br>`"))));
    }
    out += "\n## Global enumerations\n\n| enumeration | values |\n|---|---|\n";
    for (const MemberDoc* d : Sorted(s->globals.enums))
        out += fmt::format("| `{}` | {} |\n", d->name, EnumText(d->name, *d));
    out += "\n# Classes\n";
    for (const ClassInfo* c : SortedClasses(*s)) MarkdownClass(out, *c);
    return out;
}

bool WriteScriptApi(const std::filesystem::path& dir, std::string* error) {
    StateData* s = Current();
    if (!s) {
        if (error) *error = "no script state";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir / "lua", ec);
    if (ec) {
        if (error) *error = fmt::format("cannot make {}: {}", (dir / "lua").string(), ec.message());
        return false;
    }
    for (const ClassInfo* c : SortedClasses(*s))
        if (!WriteText(dir / "lua" / (c->name + ".lua"), StubClass(*c), error)) return false;
    if (!WriteText(dir / "lua" / "_globals.lua", StubGlobals(s->globals), error)) return false;
    return WriteText(dir / "script-api.md", ScriptApiMarkdown(), error);
}

}  // namespace script::bind
