#pragma once
// The words of the script API reference: what each class and member is for and what its
// parameters are called. The registrations know names and types; these notes, written by hand in
// src/script/docs/*.txt and built into the binary, say the rest. The reference merges the two, and
// a test keeps them in step (every registered member has a note, every note a member).
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace script::bind {

struct ParamNote {
    std::string name;
    std::string type;  // given only where the registrations cannot tell (script-side classes)
};

struct MemberNote {
    std::string name;
    std::vector<std::vector<ParamNote>> overloads;  // one parameter list per way to call it
    std::string result;                             // script-side classes: the returned type
    std::string type;                               // script-side properties: the value's type
    bool instance = false;                          // written obj:M(...) in the notes
    bool isFunction = false;
    std::string text;
    int line = 0;
};

struct ClassNote {
    std::string name;
    std::string text;
    bool scriptSide =
        false;  // a class written in Lua (value types, pb, coroutine): the notes are all there is
    std::vector<MemberNote> members;  // in the notes' order
    std::string file;
    int line = 0;

    const MemberNote* Find(std::string_view member) const;
};

struct ApiNotes {
    std::map<std::string, ClassNote, std::less<>>
        classes;                      // "@globals" holds global functions and enumerations
    std::vector<std::string> errors;  // "file:line: what is wrong"

    const ClassNote* Find(std::string_view name) const;
};

/// Reads notes text. Format, one entry a line:
///   @class Name            (or @script Name for a class written in Lua, @globals for the globals)
///   words about the class, any number of lines
///   .member -- words       a property, field, enumeration or function with no parameters known
///   .M(a, b) (a) -- words  a function, one parameter list per overload in registration order
///   :M(a: number) -> T     the same for an instance method; types and results for @script classes
///   .x: number -- words    a property's type, for @script classes
/// A line that starts with spaces continues the words of the entry above. Lines starting with #
/// are comments.
void ReadApiNotes(std::string_view file, std::string_view text, ApiNotes& into);

/// The notes built into the binary, read once.
const ApiNotes& BuiltInApiNotes();

}  // namespace script::bind
