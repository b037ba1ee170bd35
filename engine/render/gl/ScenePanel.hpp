#pragma once
// The scene panel of the window (Dear ImGui; F1 shows and hides it): the hierarchy of scene
// objects, the selected object's transform and components with their fields (read, and written
// through the type's registered field readers), the engine log with level filters, frame time,
// and what the client above the engine offers through hooks: Lua memory, network state, a Lua
// console.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace eng {
class Component;
struct FieldReader;
}  // namespace eng

namespace eng::gl {

struct ScenePanelHooks {
    /// Runs one line in the client's script state; returns what to show (results or the error).
    std::function<std::string(const std::string&)> runLua;
    /// Kilobytes the script state uses.
    std::function<double()> luaMemoryKb;
    /// One line about the game server connection.
    std::function<std::string()> networkState;
};

class ScenePanel {
  public:
    /// The client sets these before the window opens.
    static ScenePanelHooks& Hooks();

    /// A field the component's type registered, as the field editor lists it: its name, its
    /// current value as JSON text (empty when it cannot be read back), and how to write it.
    struct FieldRow {
        std::string name;
        std::string value;
        const FieldReader* reader;
    };
    /// Each registered field of the component once (the nearest type's first), by name.
    static std::vector<FieldRow> FieldRows(const Component& component);

    /// Needs the window's current context.
    ScenePanel(void* sdlWindow, void* glContext);
    ~ScenePanel();
    ScenePanel(const ScenePanel&) = delete;
    ScenePanel& operator=(const ScenePanel&) = delete;

    /// True when the scene panel took the event (F1, or input over its windows while shown).
    bool HandleEvent(const SDL_Event& event);
    /// Draws over the frame in the bound framebuffer when shown.
    void Draw(int width, int height);
    bool visible() const { return visible_; }

  private:
    void DrawHierarchy();
    void DrawSelected();
    void DrawLog();
    void DrawStats();

    bool visible_ = false;
    bool focusConsole_ = false;
    int selected_ = 0;  // instance id
    int logToken_ = 0;
    struct Entry {
        int type;
        std::string text;
    };
    std::deque<Entry> log_;
    bool showLevel_[5] = {true, true, true, true, true};
    char console_[512] = {};
    std::deque<std::string> consoleLines_;
    // The one field being edited: its component, its name, the value typed, what the last Set said.
    int editComponent_ = 0;
    std::string editField_;
    char fieldValue_[256] = {};
    std::string fieldResult_;
    // Key releases that came in the same frame as their press wait for the next frame, so that
    // the frame sees the key down (a quick Enter is not lost).
    struct HeldKeys;
    std::unique_ptr<HeldKeys> heldKeys_;
};

}  // namespace eng::gl
