/*
 * Turns the binding layer's registration records into documentation: a Markdown reference and Lua
 * annotation stubs for editors. Registrations supply names, signatures and property flags, the
 * built-in notes supply the words and parameter names, and enumeration values are read from the
 * live Lua state where possible. WriteScriptApi drives the output, writing a stub per class, then
 * the globals stub, then the text of ScriptApiMarkdown. ApiNoteProblems compares the same two
 * sources in both directions and reports where they disagree. The public entry points work on the
 * state returned by Current(), except PreloadedTypes, which is handed its state; without a current
 * state they give an empty text or an error.
 */
#include "src/script/bind/ApiDump.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "src/script/bind/ApiNotes.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/bind/State.hpp"
#include "src/script/docs/ApiNoteFiles.hpp"

namespace script::bind {
namespace {

// A null type function means the registration has no type to name, so the annotation falls back to
// `any`, which Lua language servers accept everywhere.
std::string Name(TypeNameFn f) {
    return f ? f() : "any";
}

/// A Markdown table cell: its bars escaped.
std::string Cell(std::string text) {
    // The search resumes two characters on, past both the backslash and the bar just inserted;
    // resuming at `at + 1` would find the same bar again and loop forever. In "a|b" the bar at 1
    // becomes "\|" and the next search starts at 3.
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
    // The registered values are the fallback when there is no state, and again below when the path
    // does not lead to a table. A table that exists but is empty gives an empty list, not the
    // registered one.
    if (!s) return known;
    lua_State* L = s->L;
    StackRestore restore(L);
    GetPath(L, path);
    if (!lua_istable(L, -1)) return known;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // The exact type test matters: lua_tostring on a numeric key would convert it in place and
        // confuse lua_next. It also leaves out entries that are not a name with a number, such as
        // nested tables or functions.
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
            out.emplace_back(lua_tostring(L, -2), lua_tointeger(L, -1));
        // Pops the value and leaves the key on top, which lua_next needs to find the following
        // entry.
        lua_pop(L, 1);
    }
    // lua_next gives no defined order, so without the sort the generated files could differ from
    // run to run. Entries with equal values fall back to the name.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return out;
}

// Tells whether a name can be written bare in Lua source, after a dot or as a table key. "end" and
// "2x" fail and have to be written in brackets and quotes, or left out, by the callers.
bool IsIdentifier(const std::string& s) {
    static const std::set<std::string> keywords = {
        "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",    "in",
        "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while", "goto"};
    if (s.empty() || keywords.count(s)) return false;
    // The cast to unsigned char is required: passing a negative char to the cctype functions is
    // undefined behaviour, and bytes above 127 are negative where char is signed.
    if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

const ApiNotes& Notes() {
    return BuiltInApiNotes();
}

// Null when either the owner or the member has no note, so callers must test the result. Global
// functions and enumerations are looked up under the pseudo-owner "@globals".
const MemberNote* NoteOf(const std::string& owner, const std::string& member) {
    const ClassNote* c = Notes().Find(owner);
    return c ? c->Find(member) : nullptr;
}

/// The name of parameter `i` of overload `k`, as the notes call it ("argN" when they do not).
std::string ParamName(const MemberNote* note, size_t k, size_t i) {
    // Both indexes are checked because the notes are kept apart from the registrations and may
    // name fewer calls or parameters. The fallback counts from one: parameter 0 becomes "arg1".
    if (note && k < note->overloads.size() && i < note->overloads[k].size())
        return note->overloads[k][i].name;
    return fmt::format("arg{}", i + 1);
}

/// "obj:M(name: integer, text: string) -> boolean" or "Class.M(...)".
std::string CallText(const std::string& owner, const MemberDoc& d, const SignatureDoc* sig,
                     const MemberNote* note, size_t k) {
    // A null signature means that the parameters are unknown, so the call is shown as taking
    // anything.
    if (!sig) return fmt::format("{}.{}(...)", owner, d.name);
    std::vector<std::string> params;
    for (size_t i = 0; i < sig->params.size(); ++i)
        params.push_back(fmt::format("{}: {}", ParamName(note, k, i), Name(sig->params[i])));
    if (sig->varargs) params.push_back("...");
    // A signature that takes self is shown as a colon call on "obj", and the others as a dot call
    // on the owner. An empty owner therefore leaves a leading dot, which ScriptApiMarkdown strips
    // for global functions.
    std::string text = fmt::format("{}{}{}({})", sig->takesSelf ? "obj" : owner, sig->takesSelf ? ":" : ".",
                                   d.name, fmt::join(params, ", "));
    if (sig->result) text += " -> " + Name(sig->result);
    return text;
}

/// The calls a script-side member offers, from its note alone.
std::vector<std::string> NoteCalls(const std::string& owner, const MemberNote& m) {
    std::vector<std::string> calls;
    // Gives one line per noted parameter list, all sharing the member's single result. A member
    // without a list gives no calls at all.
    for (const std::vector<ParamNote>& list : m.overloads) {
        std::vector<std::string> params;
        for (const ParamNote& p : list) params.push_back(p.type.empty() ? p.name : p.name + ": " + p.type);
        std::string text = fmt::format("{}{}{}({})", m.instance ? "obj" : owner, m.instance ? ":" : ".",
                                       m.name, fmt::join(params, ", "));
        if (!m.result.empty()) text += " -> " + m.result;
        calls.push_back(text);
    }
    return calls;
}

// Joins the values as "A = 1, B = 2", in the value order set by LiveValues.
std::string EnumText(const std::string& path, const MemberDoc& d) {
    std::vector<std::string> parts;
    for (const auto& [k, v] : LiveValues(path, d.values)) parts.push_back(fmt::format("{} = {}", k, v));
    return fmt::format("{}", fmt::join(parts, ", "));
}

std::vector<const ClassInfo*> SortedClasses(const StateData& s) {
    std::vector<const ClassInfo*> classes;
    for (const auto& [name, info] : s.byName) classes.push_back(info);
    // Sorting by the class's own name keeps the output order independent of how byName is
    // arranged.
    std::sort(classes.begin(), classes.end(),
              [](const ClassInfo* a, const ClassInfo* b) { return a->name < b->name; });
    return classes;
}

// The result points into `docs`, so that vector must outlive it and must not grow meanwhile. The
// registrations themselves keep their order.
std::vector<const MemberDoc*> Sorted(const std::vector<MemberDoc>& docs) {
    std::vector<const MemberDoc*> out;
    for (const MemberDoc& d : docs) out.push_back(&d);
    std::sort(out.begin(), out.end(),
              [](const MemberDoc* a, const MemberDoc* b) { return a->name < b->name; });
    return out;
}

// The flags add up: a static property without a setter reads "static property, read-only".
std::string PropertyKind(const MemberDoc& d) {
    std::string kind = d.isStatic ? "static property" : "property";
    if (!d.writable) kind += ", read-only";
    if (!d.readable) kind += ", write-only";
    return kind;
}

// ---------------------------------------------------------------- Markdown

std::string Words(const MemberNote* note) {
    return note ? Cell(note->text) : std::string();
}

// Appends one class section to `out`. Members are listed in registration order, unlike the global
// tables, which are sorted by name.
void MarkdownClass(std::string& out, const ClassInfo& c) {
    out += fmt::format("\n## {}\n\n", c.name);
    if (const ClassNote* note = Notes().Find(c.name); note && !note->text.empty()) out += note->text + "\n\n";
    if (c.parent) out += fmt::format("Inherits every member of `{}`.\n\n", c.parent->name);
    // A class can exist just to inherit; the sentence replaces a table that would have a header
    // and no rows.
    if (c.docs.empty()) {
        out += "No members of its own.\n";
        return;
    }
    out += "| member | kind | use | what it does |\n|---|---|---|---|\n";
    for (const MemberDoc& d : c.docs) {
        const MemberNote* note = NoteOf(c.name, d.name);
        switch (d.kind) {
            case MemberDoc::Kind::Function: {
                std::vector<std::string> calls;
                // A function registered without signatures takes its calls from the note if that
                // lists some, and otherwise shows "(...)". The loop below then adds nothing,
                // because there are no overloads to walk.
                if (d.overloads.empty()) {
                    if (note && !note->overloads.empty())
                        calls = NoteCalls(c.name, *note);
                    else
                        calls.push_back(CallText(c.name, d, nullptr, note, 0));
                }
                for (size_t k = 0; k < d.overloads.size(); ++k)
                    calls.push_back(CallText(c.name, d, &d.overloads[k], note, k));
                // The first overload alone decides between "method" and "function"; the name "New"
                // takes precedence over both.
                const bool instance = !d.overloads.empty() && d.overloads.front().takesSelf;
                // The separator closes one code span and opens the next around the line break, so
                // calls a and b come out as `a`<br>`b` inside the outer backticks. Cell runs on
                // the joined text because a bar in a type would otherwise split the table row.
                out += fmt::format("| `{}` | {} | `{}` | {} |\n", d.name,
                                   d.name == "New" ? "constructor"
                                   : instance      ? "method"
                                                   : "function",
                                   Cell(fmt::format("{}", fmt::join(calls, "`<br>`"))), Words(note));
                break;
            }
            case MemberDoc::Kind::Property:
                out += fmt::format("| `{}` | {} | `{}` | {} |\n", d.name, PropertyKind(d), Cell(Name(d.type)),
                                   Words(note));
                break;
            case MemberDoc::Kind::Enum:
                out += fmt::format("| `{}` | enumeration | {} | {} |\n", d.name,
                                   EnumText(c.name + "." + d.name, d), Words(note));
                break;
            case MemberDoc::Kind::Value:
                out += fmt::format("| `{}` | value | | {} |\n", d.name, Words(note));
                break;
        }
    }
}

/// A class written in Lua: everything the reference says comes from its notes.
void MarkdownScriptClass(std::string& out, const ClassNote& c) {
    out += fmt::format("\n## {}\n\n", c.name);
    if (!c.text.empty()) out += c.text + "\n\n";
    out += "| member | kind | use | what it does |\n|---|---|---|---|\n";
    for (const MemberNote& m : c.members) {
        // The kind comes from the note's `instance` flag here, as a script-side class has no
        // signatures to read it from.
        if (m.isFunction)
            out +=
                fmt::format("| `{}` | {} | `{}` | {} |\n", m.name,
                            m.name == "New" ? "constructor"
                            : m.instance    ? "method"
                                            : "function",
                            Cell(fmt::format("{}", fmt::join(NoteCalls(c.name, m), "`<br>`"))), Cell(m.text));
        else
            out += fmt::format("| `{}` | {} | `{}` | {} |\n", m.name, m.instance ? "field" : "value",
                               Cell(m.type.empty() ? "any" : m.type), Cell(m.text));
    }
}

// ---------------------------------------------------------------- Lua stubs

/// `a = a or {}` for every enclosing table of a dotted name.
std::string Enclosing(const std::string& dotted) {
    std::string out;
    // Visits each dot from the left, so outer tables come before inner ones: "A.B.C" gives lines
    // for "A" and then "A.B". The full name is left to the caller, and a name without a dot gives
    // nothing.
    for (size_t dot = dotted.find('.'); dot != std::string::npos; dot = dotted.find('.', dot + 1)) {
        const std::string prefix = dotted.substr(0, dot);
        out += fmt::format("{0} = {0} or {{}}\n", prefix);
    }
    return out;
}

/// Notes' words as Lua comment lines ("--- words").
std::string CommentLines(const std::string& text) {
    // No text gives no line, rather than a bare "---". The text has to be a single line, since
    // just its start gets the comment prefix.
    if (text.empty()) return {};
    return "--- " + text + "\n";
}

// Builds the function type used in `---@overload` lines, such as `fun(self: Owner, id: integer):
// boolean`. Self is spelled out because this notation has no colon form. `k` must be the
// overload's index in the registration, as it picks the matching parameter names from the note.
std::string FunType(const std::string& owner, const SignatureDoc& sig, const MemberNote* note, size_t k) {
    std::vector<std::string> params;
    if (sig.takesSelf) params.push_back("self: " + owner);
    for (size_t i = 0; i < sig.params.size(); ++i)
        params.push_back(fmt::format("{}: {}", ParamName(note, k, i), Name(sig.params[i])));
    if (sig.varargs) params.push_back("...: any");
    std::string text = fmt::format("fun({})", fmt::join(params, ", "));
    if (sig.result) text += ": " + Name(sig.result);
    return text;
}

std::string FunctionHead(const std::string& owner, const std::string& name, bool self,
                         const std::string& list) {
    // Lua's `function a.b()` form takes identifiers only, so a name like "end" is assigned through
    // brackets: `Owner["end"] = function(self, x) end`. That form has no implied self, so it is
    // added by hand, with a comma only when parameters follow.
    if (!IsIdentifier(name))
        return fmt::format("{}[\"{}\"] = function({}{}{}) end\n\n", owner, name, self ? "self" : "",
                           self && !list.empty() ? ", " : "", list);
    return fmt::format("function {}{}{}({}) end\n\n", owner, self ? ":" : ".", name, list);
}

// Writes the annotations and an empty body for one function. Lua can declare it just once, so the
// first overload becomes the declaration and the rest become `---@overload` lines above it. The
// annotation lines must directly precede the function head, because editors attach them to the
// next statement.
void StubFunction(std::string& out, const std::string& owner, const MemberDoc& d, const MemberNote* note) {
    out += CommentLines(note ? note->text : "");
    const SignatureDoc* main = d.overloads.empty() ? nullptr : &d.overloads.front();
    // Starts at 1 because overload 0 is the declaration itself; `i` stays the index into the
    // note's lists.
    for (size_t i = 1; i < d.overloads.size(); ++i)
        out += "---@overload " + FunType(owner, d.overloads[i], note, i) + "\n";
    std::vector<std::string> args;
    if (main) {
        for (size_t i = 0; i < main->params.size(); ++i) {
            const std::string name = ParamName(note, 0, i);
            out += fmt::format("---@param {} {}\n", name, Name(main->params[i]));
            args.push_back(name);
        }
        if (main->varargs) {
            out += "---@param ... any\n";
            args.push_back("...");
        }
        // Without a registered result no `---@return` line is written. The two branches below know
        // less about the function and write `any` instead.
        if (main->result) out += fmt::format("---@return {}\n", Name(main->result));
    } else if (note && !note->overloads.empty()) {
        // With no registered signature, the note's first parameter list stands in for it; further
        // lists in the note do not reach the stub.
        for (const ParamNote& p : note->overloads.front()) {
            out += fmt::format("---@param {} {}\n", p.name, p.type.empty() ? "any" : p.type);
            args.push_back(p.name == "..." ? "..." : p.name);
        }
        out += fmt::format("---@return {}\n", note->result.empty() ? "any" : note->result);
    } else {
        out += "---@param ... any\n---@return any\n";
        args.push_back("...");
    }
    const std::string list = fmt::format("{}", fmt::join(args, ", "));
    out += FunctionHead(owner, d.name, main && main->takesSelf, list);
}

/// The stub of a class written in Lua, from its notes.
std::string StubScriptClass(const ClassNote& c) {
    std::string out = "---@meta\n-- Written by vorclient --dump-api from the client's notes.\n\n";
    out += Enclosing(c.name);
    out += CommentLines(c.text);
    out += fmt::format("---@class {}\n", c.name);
    // Fields go between the `---@class` line and the table assignment, since annotations apply to
    // the block they stand in. Names that are not identifiers are left out here.
    for (const MemberNote& m : c.members)
        if (!m.isFunction && IsIdentifier(m.name))
            out += fmt::format("---@field {} {}{}\n", m.name, m.type.empty() ? "any" : m.type,
                               m.text.empty() ? "" : " " + m.text);
    // A top-level class keeps a table that already exists ("X = X or {}"), while a dotted one is
    // assigned a fresh table; Enclosing has already written the lines for its parents.
    out +=
        fmt::format("{} = {}\n\n", c.name, c.name.find('.') == std::string::npos ? c.name + " or {}" : "{}");
    for (const MemberNote& m : c.members) {
        if (!m.isFunction) continue;
        out += CommentLines(m.text);
        std::vector<std::string> args;
        // As in StubFunction, the first list becomes the declaration and the later ones become
        // overload lines. Self is named in these because the colon in the declaration does not
        // carry over to them.
        for (size_t k = 1; k < m.overloads.size(); ++k) {
            std::vector<std::string> params;
            if (m.instance) params.push_back("self: " + c.name);
            for (const ParamNote& p : m.overloads[k])
                params.push_back(p.name + ": " + (p.type.empty() ? "any" : p.type));
            out += fmt::format("---@overload fun({}){}\n", fmt::join(params, ", "),
                               m.result.empty() ? "" : ": " + m.result);
        }
        if (!m.overloads.empty())
            for (const ParamNote& p : m.overloads.front()) {
                out += fmt::format("---@param {} {}\n", p.name, p.type.empty() ? "any" : p.type);
                args.push_back(p.name);
            }
        if (!m.result.empty()) out += fmt::format("---@return {}\n", m.result);
        out += FunctionHead(c.name, m.name, m.instance, fmt::format("{}", fmt::join(args, ", ")));
    }
    return out;
}

// The tables enclosing `fullName` must already have been written: StubClass emits its class table
// first, and StubGlobals calls Enclosing.
void StubEnum(std::string& out, const std::string& fullName, const MemberDoc& d) {
    out += fmt::format("---@enum {}\n{} = {{\n", fullName, fullName);
    for (const auto& [k, v] : LiveValues(fullName, d.values)) {
        // A key that is not an identifier needs the bracketed form to stay valid Lua.
        if (IsIdentifier(k))
            out += fmt::format("    {} = {},\n", k, v);
        else
            out += fmt::format("    [\"{}\"] = {},\n", k, v);
    }
    out += "}\n\n";
}

// Walks the members twice. Properties become `---@field` lines, which must precede the class
// table, while functions, enumerations and values are assigned into that table and so must follow
// it.
std::string StubClass(const ClassInfo& c) {
    std::string out = "---@meta\n-- Written by vorclient --dump-api from the client's registrations.\n\n";
    out += Enclosing(c.name);
    if (const ClassNote* note = Notes().Find(c.name)) out += CommentLines(note->text);
    out += fmt::format("---@class {}{}\n", c.name, c.parent ? " : " + c.parent->name : "");
    for (const MemberDoc& d : c.docs) {
        if (d.kind != MemberDoc::Kind::Property || !IsIdentifier(d.name)) continue;
        std::string note;
        if (d.isStatic) note += " static";
        if (!d.writable) note += " read-only";
        if (!d.readable) note += " write-only";
        const MemberNote* words = NoteOf(c.name, d.name);
        // Each flag was added with a leading space, which substr(1) drops: " static read-only"
        // becomes "(static read-only)". The empty case is tested first because substr(1) throws on
        // an empty string.
        std::string comment = note.empty() ? "" : "(" + note.substr(1) + ")";
        if (words && !words->text.empty()) comment += (comment.empty() ? "" : " ") + words->text;
        out += fmt::format("---@field {} {}{}\n", d.name, Name(d.type), comment.empty() ? "" : " " + comment);
    }
    out += fmt::format("{} = {{}}\n\n", c.name);
    // Functions are not filtered by name because FunctionHead can write any of them in brackets;
    // enumerations and values with other names are skipped.
    for (const MemberDoc& d : c.docs) {
        if (d.kind == MemberDoc::Kind::Function) StubFunction(out, c.name, d, NoteOf(c.name, d.name));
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
        // A copy, because the name is cut to its last part for the stub. "a.b.f" becomes owner
        // "a.b" and name "f", while the note is still looked up by the full name.
        MemberDoc local = *d;
        std::string owner;
        if (dot != std::string::npos) {
            owner = d->name.substr(0, dot);
            local.name = d->name.substr(dot + 1);
            out += Enclosing(d->name);
        }
        if (owner.empty()) {
            // Built in a string of its own so that the replacement below searches this function's
            // text and not stubs written earlier. "function _G.f(x)" becomes "function f(x)"; 12
            // is the length of "function _G.". A name in the bracketed form keeps its `_G`, which
            // it needs.
            std::string text;
            StubFunction(text, "_G", local, NoteOf("@globals", d->name));
            // Global functions read better without the "_G." prefix.
            if (text.find("function _G.") != std::string::npos)
                text.replace(text.find("function _G."), 12, "function ");
            out += text;
        } else {
            StubFunction(out, owner, local, NoteOf("@globals", d->name));
        }
    }
    return out;
}

bool WriteText(const std::filesystem::path& file, const std::string& text, std::string* error) {
    // Binary mode keeps "\n" as it is on Windows, so the output has the same bytes on each
    // platform.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test flushes the buffer, so a write that fails at the very end, as on a
    // full disk, is still seen. A file that could not be opened fails the same test.
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

/// The message and enumeration types pb knows in the running state, by full name, grouped by
/// their package ("schemes", "Misc", "AIMessage").
std::string PreloadedTypes(lua_State* L) {
    StackRestore restore(L);
    std::map<std::string, std::vector<std::string>> byPackage;
    lua_getglobal(L, "pb");
    // Without a `pb` table, or if the call to `types` fails, the result is empty and the reference
    // simply lacks this section.
    if (!lua_istable(L, -1)) return {};
    lua_getfield(L, -1, "types");
    if (lua_pcall(L, 0, 3, 0) != 0) return {};
    // The generic for by hand: f(s, control) until the first result is nil.
    for (;;) {
        // Each push moves the stack up by one, so index -3 names the function, then the state,
        // then the control value. The originals stay below for the next round.
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        // The order of the tests matters: a failed call leaves a single error value instead of
        // three results, so index -3 may be read only after success.
        if (lua_pcall(L, 2, 3, 0) != 0 || lua_isnil(L, -3)) break;
        std::string full = lua_tostring(L, -3);
        // The third result tells the kind of type; "enum" is marked in the table and other kinds
        // are listed plainly.
        const std::string kind = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 2);
        lua_replace(L, -2);  // the full name is the next control value
        // Names may come with a leading dot: ".a.B" becomes "a.B" in package "a", and ".B" becomes
        // "B", shown under "(none)". Just the part before the first dot counts, so "a.b.C" is also
        // grouped under "a".
        if (!full.empty() && full[0] == '.') full.erase(0, 1);
        const size_t dot = full.find('.');
        const std::string package = dot == std::string::npos ? "" : full.substr(0, dot);
        // Skips protobuf's own types. The control value has already been advanced, so continuing
        // here cannot repeat the entry.
        if (package == "google") continue;
        byPackage[package].push_back(kind == "enum" ? full + " (enumeration)" : full);
    }
    std::string out =
        "\n## Preloaded message types\n\nEvery type `pb.encode` and `pb.decode` know from the start, by "
        "full name.\n\n| package | types |\n|---|---|\n";
    for (auto& [package, names] : byPackage) {
        std::sort(names.begin(), names.end());
        out += fmt::format("| `{}` | {} |\n", package.empty() ? "(none)" : package,
                           Cell(fmt::format("`{}`", fmt::join(names, "`, `"))));
    }
    return out;
}

// Assembles the whole reference as one string: the introduction, the Markdown note files, the
// global tables, the preloaded message types and then the classes. Gives an empty string without a
// current state.
std::string ScriptApiMarkdown() {
    StateData* s = Current();
    if (!s) return {};
    std::string out =
        "# Script API\n\n"
        "Every class, member, function and enumeration the client offers its scripts, written from the\n"
        "registrations themselves and the notes beside them (`src/script/docs/`). Regenerate with\n"
        "`vorclient --dump-api DIR` (it also writes Lua annotation stubs for editors under `DIR/lua/`) and\n"
        "copy `DIR/script-api.md` here.\n\n"
        "Instance members are used on an object (`obj:Method(...)`, `obj.field`), static ones on the class\n"
        "table (`Class.Function(...)`, `Class.field`); a member a class does not have is an error.\n";
    for (const ApiNoteFile& f : ApiNoteFiles())
        if (std::string_view(f.name).ends_with(".md")) out += "\n" + std::string(f.text);
    out += "\n## Global functions\n\n| function | use | what it does |\n|---|---|---|\n";
    for (const MemberDoc* d : Sorted(s->globals.functions)) {
        const MemberNote* note = NoteOf("@globals", d->name);
        std::vector<std::string> calls;
        if (d->overloads.empty()) calls.push_back(d->name + "(...)");
        for (size_t k = 0; k < d->overloads.size(); ++k) {
            std::string text = CallText("", *d, &d->overloads[k], note, k);
            // With an empty owner a call reads ".f(x: integer)"; cutting one character leaves
            // "f(x: integer)".
            calls.push_back(text.substr(1));  // no owner: drop the leading "."
        }
        out += fmt::format("| `{}` | `{}` | {} |\n", d->name,
                           Cell(fmt::format("{}", fmt::join(calls, "`<br>`"))), Words(note));
    }
    out += "\n## Global enumerations\n\n| enumeration | values | what it is for |\n|---|---|---|\n";
    for (const MemberDoc* d : Sorted(s->globals.enums))
        out += fmt::format("| `{}` | {} | {} |\n", d->name, EnumText(d->name, *d),
                           Words(NoteOf("@globals", d->name)));
    out += PreloadedTypes(s->L);
    out += "\n# Classes\n";
    // Keyed by name so that registered classes and classes written in Lua come out in one
    // alphabetical run. The closures hold pointers to the class records and notes and a reference
    // to `out`, so they must run before this function returns.
    std::map<std::string, std::function<void()>> sections;
    for (const ClassInfo* c : SortedClasses(*s)) sections[c->name] = [&out, c] { MarkdownClass(out, *c); };
    // A registered class of the same name wins over a script-side note, because its section is
    // already in the map.
    for (const auto& [name, note] : Notes().classes)
        if (note.scriptSide && !sections.count(name))
            sections[name] = [&out, n = &note] { MarkdownScriptClass(out, *n); };
    for (const auto& [name, write] : sections) write();
    return out;
}

// Lists disagreements between notes and registrations, starting with the errors held by the notes
// themselves. An empty result means none was found. Without a state the answer is the single entry
// "no script state", and the notes' errors are not included.
std::vector<std::string> ApiNoteProblems() {
    std::vector<std::string> problems = Notes().errors;
    StateData* s = Current();
    if (!s) return {"no script state"};
    auto check = [&](const std::string& owner, const MemberDoc& d) {
        const MemberNote* note = NoteOf(owner, d.name);
        if (!note)
            return problems.push_back(fmt::format(
                "{}.{} has no note: give it one in src/script/docs/*.txt (see ApiNotes.hpp)", owner, d.name));
        if (note->text.empty())
            problems.push_back(fmt::format("{}.{}: the note says nothing", owner, d.name));
        // A function registered without signatures has nothing to compare the note's calls with,
        // so having a note with text is enough.
        if (d.kind != MemberDoc::Kind::Function || d.overloads.empty()) return;
        // Returning on unequal counts also guards the loop below, which indexes the note's lists
        // by the registration's overload number.
        if (note->overloads.size() != d.overloads.size())
            return problems.push_back(fmt::format("{}.{}: {} ways to call it, the note names {}", owner,
                                                  d.name, d.overloads.size(), note->overloads.size()));
        for (size_t k = 0; k < d.overloads.size(); ++k)
            if (note->overloads[k].size() != d.overloads[k].params.size())
                problems.push_back(fmt::format("{}.{}: call {} takes {} parameters, the note names {}", owner,
                                               d.name, k + 1, d.overloads[k].params.size(),
                                               note->overloads[k].size()));
    };
    // Remembers each registered owner and member for the opposite pass below, which looks for
    // notes that describe nothing registered.
    std::set<std::pair<std::string, std::string>> registered;
    for (const ClassInfo* c : SortedClasses(*s)) {
        const ClassNote* note = Notes().Find(c->name);
        if (!note || note->text.empty())
            problems.push_back(fmt::format(
                "class {} has no note: give it an @class entry in src/script/docs/*.txt", c->name));
        for (const MemberDoc& d : c->docs) {
            registered.insert({c->name, d.name});
            check(c->name, d);
        }
    }
    for (const auto* list : {&s->globals.functions, &s->globals.enums})
        for (const MemberDoc& d : *list) {
            registered.insert({"@globals", d.name});
            check("@globals", d);
        }
    for (const auto& [name, note] : Notes().classes) {
        // Script-side classes have no registrations to match, so the check is limited to members
        // whose note is empty.
        if (note.scriptSide) {
            for (const MemberNote& m : note.members)
                if (m.text.empty())
                    problems.push_back(fmt::format("{}.{}: the note says nothing", name, m.name));
            continue;
        }
        // "@globals" is a pseudo-class that holds the notes of global functions and enumerations,
        // so it is not expected among the registered classes.
        if (name != "@globals" && !s->byName.count(name))
            problems.push_back(
                fmt::format("{}:{}: {} is not a registered class", note.file, note.line, name));
        for (const MemberNote& m : note.members)
            if (!registered.count({name, m.name}))
                problems.push_back(
                    fmt::format("{}:{}: {}.{} is not registered", note.file, m.line, name, m.name));
    }
    return problems;
}

// Creates the folders and overwrites the files in them. The first failure stops the run and is
// described in `error` if that is given; files written before it stay in place.
bool WriteScriptApi(const std::filesystem::path& dir, std::string* error) {
    StateData* s = Current();
    if (!s) {
        if (error) *error = "no script state";
        return false;
    }
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, and a folder that already
    // exists is not an error.
    std::filesystem::create_directories(dir / "lua", ec);
    if (ec) {
        if (error) *error = fmt::format("cannot make {}: {}", (dir / "lua").string(), ec.message());
        return false;
    }
    for (const ClassInfo* c : SortedClasses(*s))
        if (!WriteText(dir / "lua" / (c->name + ".lua"), StubClass(*c), error)) return false;
    // Skipping names that are also registered keeps the stub from the registrations from being
    // overwritten, as both would use the same file name.
    for (const auto& [name, note] : Notes().classes)
        if (note.scriptSide && !s->byName.count(name))
            if (!WriteText(dir / "lua" / (name + ".lua"), StubScriptClass(note), error)) return false;
    if (!WriteText(dir / "lua" / "_globals.lua", StubGlobals(s->globals), error)) return false;
    return WriteText(dir / "script-api.md", ScriptApiMarkdown(), error);
}

}  // namespace script::bind
