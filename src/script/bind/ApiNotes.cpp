/*
 * Parses the hand-written notes text into class and member records. ReadApiNotes cuts a text into
 * lines and feeds them to a Reader, which sorts each line by its first character and remembers the
 * open class and member, so that later words find their owner. A line that cannot be read becomes
 * an entry in the error list and reading goes on with the next one. Several texts can be read into
 * one ApiNotes, and a class name counts as a duplicate across all of them.
 */
#include "src/script/bind/ApiNotes.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "src/script/docs/ApiNoteFiles.hpp"

namespace script::bind {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

/// The text up to the bracket that closes the one at `open`, or npos when none closes it.
size_t Closing(std::string_view s, size_t open) {
    // Counts nesting, so inner brackets do not end the search: for "(a: (T|nil))" the bracket at
    // 10 brings the depth back to 1 and the one at 11 to 0, which gives 11.
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        if (s[i] == ')' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

/// "a, b: number, c: (T|nil)[]" split at the commas outside brackets.
std::vector<ParamNote> Params(std::string_view list) {
    std::vector<ParamNote> out;
    list = Trim(list);
    if (list.empty()) return out;
    int depth = 0;
    size_t start = 0;
    // Runs one step past the end so that the last parameter, which no comma follows, is stored by
    // the same code as the others.
    for (size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] == '(') ++depth;
        if (i < list.size() && list[i] == ')') --depth;
        if (i == list.size() || (list[i] == ',' && depth == 0)) {
            std::string_view one = Trim(list.substr(start, i - start));
            ParamNote p;
            // Without a colon `find` gives npos and substr(0, npos) is the whole text, so "b"
            // becomes a name with an empty type.
            const size_t colon = one.find(':');
            p.name = std::string(Trim(one.substr(0, colon)));
            if (colon != std::string_view::npos) p.type = std::string(Trim(one.substr(colon + 1)));
            out.push_back(std::move(p));
            start = i + 1;
        }
    }
    return out;
}

class Reader {
  public:
    Reader(std::string_view file, ApiNotes& into) : file_(file), into_(into) {}

    void Line(std::string_view raw, int number) {
        line_ = number;
        if (Trim(raw).empty() || Trim(raw).front() == '#') return;
        // The raw line is tested for indentation before the markers are looked at, so an indented
        // ".x" or "@y" is read as words.
        if (raw.front() == ' ' || raw.front() == '\t') return Continue(Trim(raw));
        const std::string_view s = Trim(raw);
        if (s.front() == '@') return Header(s);
        if (s.front() == '.' || s.front() == ':') return Member(s);
        // Unindented words go to the open member too, so a class's own words have to stand before
        // its first member.
        Continue(s);
    }

  private:
    void Error(const std::string& what) {
        into_.errors.push_back(fmt::format("{}:{}: {}", file_, line_, what));
    }

    void Append(std::string& text, std::string_view words) {
        if (!text.empty()) text += ' ';
        text += words;
    }

    void Continue(std::string_view words) {
        if (!class_) return Error("words before any @class");
        if (member_)
            Append(member_->text, words);
        else
            Append(class_->text, words);
    }

    void Header(std::string_view s) {
        const size_t space = s.find(' ');
        const std::string_view kind = s.substr(0, space);
        const std::string name =
            kind == "@globals" ? "@globals"
                               : std::string(Trim(space == std::string_view::npos ? "" : s.substr(space)));
        if ((kind != "@class" && kind != "@script" && kind != "@globals") || name.empty())
            return Error(fmt::format("'{}' is not @class NAME, @script NAME or @globals", s));
        // Map nodes keep their address as others are added, so class_ stays valid while more
        // classes are read.
        auto [it, fresh] = into_.classes.try_emplace(name);
        if (!fresh)
            return Error(fmt::format("{} has notes already ({}:{})", name, it->second.file, it->second.line));
        class_ = &it->second;
        class_->name = name;
        class_->scriptSide = kind == "@script";
        class_->file = std::string(file_);
        class_->line = line_;
        member_ = nullptr;
    }

    void Member(std::string_view s) {
        if (!class_) return Error("a member before any @class");
        MemberNote m;
        m.instance = s.front() == ':';
        m.line = line_;
        s.remove_prefix(1);
        // The words are cut off first, so brackets, colons and arrows in them are never taken for
        // syntax.
        const size_t dash = s.find(" --");
        if (dash != std::string_view::npos) {
            m.text = std::string(Trim(s.substr(dash + 3)));
            s = Trim(s.substr(0, dash));
        }
        size_t end = 0;
        while (end < s.size() && s[end] != '(' && s[end] != ':' && s[end] != ' ') ++end;
        m.name = std::string(s.substr(0, end));
        if (m.name.empty()) return Error("a member line with no name");
        std::string_view rest = Trim(s.substr(end));
        // One round per way to call: "(a, b) (a)" gives two lists, and "()" gives one empty list,
        // which still marks a function.
        while (!rest.empty() && rest.front() == '(') {
            const size_t close = Closing(rest, 0);
            if (close == std::string_view::npos) return Error(fmt::format("{}: unclosed '('", m.name));
            m.isFunction = true;
            m.overloads.push_back(Params(rest.substr(1, close - 1)));
            rest = Trim(rest.substr(close + 1));
        }
        if (rest.starts_with("->")) {
            m.result = std::string(Trim(rest.substr(2)));
            rest = {};
        } else if (!rest.empty() && rest.front() == ':') {
            m.type = std::string(Trim(rest.substr(1)));
            rest = {};
        }
        if (!rest.empty()) return Error(fmt::format("{}: cannot read '{}'", m.name, rest));
        // Looks at the name alone, so .M and :M in the same class count as duplicates.
        if (class_->Find(m.name)) return Error(fmt::format("{}.{} has a note already", class_->name, m.name));
        class_->members.push_back(std::move(m));
        // Growing the vector may move earlier members, so the pointer is taken again after each
        // push.
        member_ = &class_->members.back();
    }

    std::string_view file_;
    ApiNotes& into_;
    ClassNote* class_ = nullptr;
    MemberNote* member_ = nullptr;
    int line_ = 0;
};

}  // namespace

const MemberNote* ClassNote::Find(std::string_view member) const {
    auto it =
        std::find_if(members.begin(), members.end(), [&](const MemberNote& m) { return m.name == member; });
    return it == members.end() ? nullptr : &*it;
}

const ClassNote* ApiNotes::Find(std::string_view name) const {
    auto it = classes.find(name);
    return it == classes.end() ? nullptr : &it->second;
}

void ReadApiNotes(std::string_view file, std::string_view text, ApiNotes& into) {
    Reader reader(file, into);
    int number = 0;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        reader.Line(text.substr(0, nl), ++number);
        // A last line without a newline has been handled at this point; a text that ends in one
        // leaves nothing for the loop, so no extra line is counted.
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
}

const ApiNotes& BuiltInApiNotes() {
    // A function-local static: the files are parsed at the first call, and every later call
    // returns the same object.
    static const ApiNotes notes = [] {
        ApiNotes n;
        for (const ApiNoteFile& f : ApiNoteFiles())
            if (!std::string_view(f.name).ends_with(".md")) ReadApiNotes(f.name, f.text, n);
        return n;
    }();
    return notes;
}

}  // namespace script::bind
