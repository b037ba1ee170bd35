/*
 * Reads a JSON list of scripted events and turns it into the primitive events that Input::Play
 * queues. LoadFile reads the text, Parse makes JSON of it, and FromJson checks the keys, expands
 * each entry and sorts the result by time. The first bad entry stops the load with an exception,
 * so a caller gets either a complete script or none. Compound actions (tap, press, click) become
 * two events of equal time, and their order must survive up to Input, which spreads them over two
 * frames.
 */
#include "engine/input/InputScript.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/core/JsonKeys.hpp"
#include "engine/core/JsonText.hpp"

namespace eng {

namespace {

using nlohmann::json;

// Thrown by the field readers and Expand, which know the reason but not the place; FromJson
// catches this type and adds the source and the event's index.
struct BadEvent : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An absent optional field reads as an empty string, but a field of the wrong type throws even
// when it is optional.
std::string Text(const json& j, const char* field, bool required) {
    auto it = j.find(field);
    if (it == j.end()) {
        if (required) throw BadEvent(std::string("missing \"") + field + "\"");
        return {};
    }
    if (!it->is_string()) throw BadEvent(std::string("\"") + field + "\" must be a string");
    return it->get<std::string>();
}

int Integer(const json& j, const char* field, int fallback) {
    auto it = j.find(field);
    if (it == j.end()) return fallback;
    // A number written with a fraction, such as 1.0, is a float to the JSON library and is
    // refused, not rounded.
    if (!it->is_number_integer()) throw BadEvent(std::string("\"") + field + "\" must be an integer");
    return it->get<int>();
}

// Returns false only when the field is absent, leaving `out` as it was; a malformed position
// throws, so it can't pass for a missing one.
bool Position(const json& j, Vector2& out) {
    auto it = j.find("position");
    if (it == j.end()) return false;
    const json& p = *it;
    // Size and presence are tested before the elements are read, since indexing a const JSON value
    // outside its contents is undefined. Array elements after the second are ignored.
    if (p.is_array() && p.size() >= 2 && p[0].is_number() && p[1].is_number()) {
        out = {p[0].get<float>(), p[1].get<float>()};
        return true;
    }
    if (p.is_object() && p.contains("x") && p.contains("y") && p["x"].is_number() && p["y"].is_number()) {
        out = {p["x"].get<float>(), p["y"].get<float>()};
        return true;
    }
    throw BadEvent("\"position\" must be [x, y] or {\"x\": .., \"y\": ..}");
}

// Each file event becomes one or two primitive events; the second of a pair waits a frame by the
// one-change-per-frame rule of Input.
void Expand(const json& j, std::vector<InputEvent>& out) {
    if (!j.is_object()) throw BadEvent("an event must be an object");
    auto time = j.find("time");
    if (time == j.end() || !time->is_number())
        throw BadEvent("\"time\" (seconds) is missing or not a number");
    InputEvent e;
    e.time = time->get<double>();
    if (e.time < 0) throw BadEvent("\"time\" must not be negative");
    const std::string type = Text(j, "type", true);
    // Read for every event type, so a malformed position is an error even on a key event, which
    // doesn't use it.
    e.hasPosition = Position(j, e.position);

    if (type == "touch") {
        e.kind = InputEvent::Kind::Touch;
        e.fingerId = Integer(j, "id", 0);
        const std::string phase = Text(j, "phase", true);
        static const std::pair<const char*, TouchPhase> phases[] = {
            {"began", TouchPhase::Began},           {"moved", TouchPhase::Moved},
            {"stationary", TouchPhase::Stationary}, {"ended", TouchPhase::Ended},
            {"canceled", TouchPhase::Canceled},     {"tap", TouchPhase::Began}};
        auto found =
            std::find_if(std::begin(phases), std::end(phases), [&](auto& p) { return phase == p.first; });
        if (found == std::end(phases)) throw BadEvent("unknown touch phase \"" + phase + "\"");
        e.phase = found->second;
        // The other phases may leave the position out; hasPosition then stays false and Input
        // keeps the touch's last one.
        const bool needsPosition = phase == "began" || phase == "moved" || phase == "tap";
        if (needsPosition && !e.hasPosition) throw BadEvent("a touch \"" + phase + "\" needs a \"position\"");
        out.push_back(e);
        // A tap at 1.0 gives Began and Ended, both at 1.0 and at the same position.
        if (phase == "tap") {
            e.phase = TouchPhase::Ended;
            out.push_back(e);
        }
    } else if (type == "key") {
        const std::string name = Text(j, "key", true);
        auto key = KeyCodeFromName(name);
        // "None" is a name the key table knows, so it comes back as a found key and has to be
        // refused separately.
        if (!key || *key == KeyCode::None) throw BadEvent("unknown key \"" + name + "\"");
        e.key = *key;
        const std::string action = Text(j, "action", true);
        // Two separate tests rather than an else chain, so "press" passes both and pushes the down
        // before the up.
        if (action == "down" || action == "press") {
            e.kind = InputEvent::Kind::KeyDown;
            out.push_back(e);
        }
        if (action == "up" || action == "press") {
            e.kind = InputEvent::Kind::KeyUp;
            out.push_back(e);
        }
        if (action != "down" && action != "up" && action != "press")
            throw BadEvent("unknown key action \"" + action + "\"");
    } else if (type == "mouse") {
        e.button = Integer(j, "button", 0);
        // Checked at load, so a bad button stops the script here; an event queued directly with
        // such a button gets just a warning from Input.
        if (e.button < 0 || e.button > 2) throw BadEvent("\"button\" must be 0, 1 or 2");
        const std::string action = Text(j, "action", true);
        if (action == "move") {
            if (!e.hasPosition) throw BadEvent("a mouse \"move\" needs a \"position\"");
            e.kind = InputEvent::Kind::MouseMove;
            out.push_back(e);
        } else if (action == "down" || action == "up" || action == "click") {
            // "click" is neither "up" nor "down", so it enters both branches: MouseDown first,
            // then MouseUp.
            if (action != "up") {
                e.kind = InputEvent::Kind::MouseDown;
                out.push_back(e);
            }
            if (action != "down") {
                e.kind = InputEvent::Kind::MouseUp;
                out.push_back(e);
            }
        } else {
            throw BadEvent("unknown mouse action \"" + action + "\"");
        }
    } else {
        throw BadEvent("unknown type \"" + type + "\" (touch, key or mouse)");
    }
}

}  // namespace

InputScript InputScript::FromJson(const json& document, std::string_view source) {
    const std::string expected = "expected a list of events or {\"events\": [...]}";
    // A misspelt key would read as absent and the event do something else without a word.
    try {
        // Caught and thrown again only to add the expected shape of the document to the message.
        RequireKnownKeys(document, {"events"}, source, "the document");
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(e.what()) + "; " + expected);
    }
    // Points at the document or at its "events" member, so the list is not copied. An object
    // without "events" is still an object here and fails the array test.
    const json* list = &document;
    if (document.is_object() && document.contains("events")) list = &document["events"];
    if (!list->is_array()) throw std::runtime_error(std::string(source) + ": " + expected);
    InputScript script;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string where = "event " + std::to_string(i);
        RequireKnownKeys((*list)[i], {"time", "type", "phase", "id", "position", "key", "action", "button"},
                         source, where);
        // The keys inside a position are checked as well; this must stay outside the try below,
        // which catches only BadEvent.
        if (auto p = (*list)[i].find("position"); p != (*list)[i].end())
            RequireKnownKeys(*p, {"x", "y"}, source, where + ", \"position\"");
        try {
            Expand((*list)[i], script.events_);
        } catch (const BadEvent& e) {
            // The index counts entries of the file from 0, not expanded events: a bad entry after
            // a single tap is reported as event 1.
            throw std::runtime_error(std::string(source) + ": event " + std::to_string(i) + ": " + e.what());
        }
    }
    // The sort must be stable: the two halves of a tap have equal times, and with Ended first
    // Input would ignore it and leave the finger down. Duration also relies on the last event
    // being the latest.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
    return script;
}

InputScript InputScript::Parse(std::string_view text, std::string_view source) {
    json document;
    std::string error;
    if (!TryParseJsonText(text, document, error))
        throw std::runtime_error(fmt::format("{0}: not valid JSON: {1}", source, error));
    return FromJson(document, source);
}

InputScript InputScript::LoadFile(const std::filesystem::path& path) {
    // Binary mode hands the bytes on without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit on `text`; str() still works, so Parse
    // receives an empty string.
    text << in.rdbuf();
    return Parse(text.str(), path.string());
}

}  // namespace eng
