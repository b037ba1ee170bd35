/*
 * Translates between key names and KeyCode values in both directions. One table, built on first
 * use and kept for the rest of the run, serves both: a name lookup ignores case and falls back to
 * short aliases and single digits, while the reverse lookup returns the table's own spelling. Both
 * scan the table in order, so the first match wins.
 */
#include "engine/input/KeyCode.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace eng {

namespace {

// tolower is undefined for negative values other than EOF, which a plain char above 127 can be;
// hence the cast to unsigned char first.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The views point at string literals, which live as long as the program, so the table can be
// copied or returned freely. A name built at run time would dangle here.
std::vector<std::pair<std::string_view, KeyCode>> MakeNames() {
    std::vector<std::pair<std::string_view, KeyCode>> v = {
        {"None", KeyCode::None},
        {"Backspace", KeyCode::Backspace},
        {"Tab", KeyCode::Tab},
        {"Clear", KeyCode::Clear},
        {"Return", KeyCode::Return},
        {"Pause", KeyCode::Pause},
        {"Escape", KeyCode::Escape},
        {"Space", KeyCode::Space},
        {"Quote", KeyCode::Quote},
        {"Comma", KeyCode::Comma},
        {"Minus", KeyCode::Minus},
        {"Period", KeyCode::Period},
        {"Slash", KeyCode::Slash},
        {"Semicolon", KeyCode::Semicolon},
        {"Equals", KeyCode::Equals},
        {"LeftBracket", KeyCode::LeftBracket},
        {"Backslash", KeyCode::Backslash},
        {"RightBracket", KeyCode::RightBracket},
        {"BackQuote", KeyCode::BackQuote},
        {"Delete", KeyCode::Delete},
        {"KeypadEnter", KeyCode::KeypadEnter},
        {"UpArrow", KeyCode::UpArrow},
        {"DownArrow", KeyCode::DownArrow},
        {"RightArrow", KeyCode::RightArrow},
        {"LeftArrow", KeyCode::LeftArrow},
        {"Insert", KeyCode::Insert},
        {"Home", KeyCode::Home},
        {"End", KeyCode::End},
        {"PageUp", KeyCode::PageUp},
        {"PageDown", KeyCode::PageDown},
        {"RightShift", KeyCode::RightShift},
        {"LeftShift", KeyCode::LeftShift},
        {"RightControl", KeyCode::RightControl},
        {"LeftControl", KeyCode::LeftControl},
        {"RightAlt", KeyCode::RightAlt},
        {"LeftAlt", KeyCode::LeftAlt},
        {"Menu", KeyCode::Menu},
        {"Mouse0", KeyCode::Mouse0},
        {"Mouse1", KeyCode::Mouse1},
        {"Mouse2", KeyCode::Mouse2},
    };
    static const char* const digits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                                         "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
    static const char* const keypad[] = {"Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4",
                                         "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9"};
    // Relies on the enumerators of each run being consecutive: i = 3 pairs "Alpha3" with Alpha0 +
    // 3 and "Keypad3" with Keypad0 + 3. The letter and function key loops below need the same of A
    // to Z and F1 to F12.
    for (int i = 0; i < 10; ++i) {
        v.emplace_back(digits[i], static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + i));
        v.emplace_back(keypad[i], static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + i));
    }
    static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                          "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    for (int i = 0; i < 26; ++i)
        v.emplace_back(letters[i], static_cast<KeyCode>(static_cast<int>(KeyCode::A) + i));
    static const char* const functions[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                            "F7", "F8", "F9", "F10", "F11", "F12"};
    for (int i = 0; i < 12; ++i)
        v.emplace_back(functions[i], static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + i));
    // Orders the table by code; a stable sort keeps names that share a code in the order they were
    // added, which decides the one KeyCodeName returns.
    std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return v;
}

}  // namespace

const std::vector<std::pair<std::string_view, KeyCode>>& KeyCodeNames() {
    // Built by the first call, so it is ready even for code that runs during static
    // initialization, and the returned reference stays valid afterwards.
    static const auto names = MakeNames();
    return names;
}

// Tries the table, then the aliases, then a single digit. An empty or unknown name gives nullopt,
// but "none" gives KeyCode::None as a found key, so callers that need a real key must test for it.
std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    const std::string key = Lower(name);
    if (key.empty()) return std::nullopt;
    for (auto& [n, code] : KeyCodeNames())
        if (Lower(n) == key) return code;
    // The short names that scripts and input files use.
    static const std::pair<std::string_view, KeyCode> aliases[] = {
        {"back", KeyCode::Escape},
        {"esc", KeyCode::Escape},
        {"enter", KeyCode::Return},
        {"up", KeyCode::UpArrow},
        {"down", KeyCode::DownArrow},
        {"left", KeyCode::LeftArrow},
        {"right", KeyCode::RightArrow},
        {"left shift", KeyCode::LeftShift},
        {"right shift", KeyCode::RightShift},
        {"left ctrl", KeyCode::LeftControl},
        {"right ctrl", KeyCode::RightControl},
        {"left alt", KeyCode::LeftAlt},
        {"right alt", KeyCode::RightAlt},
        {"page up", KeyCode::PageUp},
        {"page down", KeyCode::PageDown},
        {"menu", KeyCode::Menu},
    };
    // Only the input was lowered, so an alias must be written in lower case to be found; its
    // spaces count too, as in "left shift".
    for (auto& [n, code] : aliases)
        if (n == key) return code;
    // "7" means Alpha0 + 7, the same key as "Alpha7"; a keypad digit needs its full name. "12" is
    // too long and falls through to nullopt.
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key[0] - '0'));
    return std::nullopt;
}

// Aliases do not come back: "esc" resolves to Escape, whose name here is "Escape".
std::string_view KeyCodeName(KeyCode key) {
    for (auto& [n, code] : KeyCodeNames())
        if (code == key) return n;
    // A code missing from the table gives an empty view, so callers can test for it with empty().
    return {};
}

}  // namespace eng
