#include "engine/render/gl/ScenePanel.hpp"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/core/World.hpp"
#include "engine/render/gl/SceneDump.hpp"
#include "engine/render/gl/SceneRenderer.hpp"

namespace eng::gl {

namespace {

constexpr std::size_t kLogLines = 500;
std::mutex logMutex;  // entries may arrive from other threads

const char* const kLevelNames[5] = {"Error", "Assert", "Warning", "Log", "Exception"};

GameObject* FindById(int id) {
    for (const auto& go : World::Instance().Objects())
        if (go->GetInstanceID() == id && !go->IsDestroyQueued()) return go.get();
    return nullptr;
}

}  // namespace

// The toolkit reads keys as held or not once a frame, and drops typed text while no field has
// the keyboard. So keyboard events wait here: a release in the frame of its press until the next
// frame (a quick Enter is still seen), and everything typed while the console is taking the
// keyboard back after an Enter until it has it (no first letters lost).
struct ScenePanel::HeldKeys {
    std::set<int> pressedThisFrame;  // scancodes delivered down since the last frame began
    std::deque<SDL_Event> waiting;
    int framesWaitingForConsole = 0;  // 0: not waiting

    static bool IsKeyboard(const SDL_Event& e) {
        return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
    }
    void Deliver(const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN) pressedThisFrame.insert(e.key.keysym.scancode);
        ImGui_ImplSDL2_ProcessEvent(&e);
    }
    /// Before a frame begins: what waited is delivered, up to the release of a key that went
    /// down since the last frame began (delivered only after this one has seen it down). All of
    /// it goes in before the frame: the toolkit wants the modifier keys to hold still in a frame.
    void BeforeFrame() {
        if (framesWaitingForConsole > 0) return;
        while (!waiting.empty()) {
            const SDL_Event& e = waiting.front();
            if (e.type == SDL_KEYUP && pressedThisFrame.count(e.key.keysym.scancode)) break;
            Deliver(e);
            waiting.pop_front();
        }
    }
    /// After the console field: whether it has the keyboard now.
    void ConsoleSeen(bool active) {
        if (framesWaitingForConsole == 0) return;
        // Given up after a few frames: the keyboard went somewhere else on purpose.
        if (active || ++framesWaitingForConsole > 5) framesWaitingForConsole = 0;
    }
};

ScenePanelHooks& ScenePanel::Hooks() {
    static ScenePanelHooks hooks;
    return hooks;
}

ScenePanel::ScenePanel(void* sdlWindow, void* glContext) : heldKeys_(std::make_unique<HeldKeys>()) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the game
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 0.85f;
    // The game's texts are Chinese: the same CJK face the labels use.
    ImGuiIO& io = ImGui::GetIO();
    if (!io.Fonts->AddFontFromFileTTF(VOR_CJK_FONT, 15.f, nullptr,
                                      io.Fonts->GetGlyphRangesChineseSimplifiedCommon()))
        io.Fonts->AddFontDefault();
    ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(sdlWindow), glContext);
    ImGui_ImplOpenGL3_Init("#version 300 es");
    // The CJK glyphs take a moment to rasterise: done now rather than on the first F1.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    logToken_ = Debug::Subscribe([this](LogType type, std::string_view message, std::string_view) {
        std::lock_guard lock(logMutex);
        log_.push_back({static_cast<int>(type), std::string(message)});
        if (log_.size() > kLogLines) log_.pop_front();
    });
}

ScenePanel::~ScenePanel() {
    Debug::Unsubscribe(logToken_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool ScenePanel::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1 && !event.key.repeat) {
        visible_ = !visible_;
        focusConsole_ = visible_;
        heldKeys_->framesWaitingForConsole = visible_ ? 1 : 0;
        return true;
    }
    if (!visible_) return false;
    const ImGuiIO& io = ImGui::GetIO();
    HeldKeys& held = *heldKeys_;
    if (HeldKeys::IsKeyboard(event) &&
        (!held.waiting.empty() || held.framesWaitingForConsole > 0 ||
         (event.type == SDL_KEYUP && held.pressedThisFrame.count(event.key.keysym.scancode)))) {
        held.waiting.push_back(event);
        return io.WantCaptureKeyboard;
    }
    held.Deliver(event);
    const bool mouse = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
                       event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEWHEEL;
    const bool keys = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
    return (mouse && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard);
}

void ScenePanel::Draw(int width, int height) {
    if (!visible_) return;
    heldKeys_->BeforeFrame();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    heldKeys_->pressedThisFrame.clear();  // this frame saw them down
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    ImGui::SetNextWindowPos({0, 0}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({w * 0.25f, h * 0.6f}, ImGuiCond_FirstUseEver);
    DrawHierarchy();
    ImGui::SetNextWindowPos({w * 0.25f, 0}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({w * 0.35f, h * 0.6f}, ImGuiCond_FirstUseEver);
    DrawSelected();
    ImGui::SetNextWindowPos({0, h * 0.6f}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({w * 0.6f, h * 0.4f}, ImGuiCond_FirstUseEver);
    DrawLog();
    ImGui::SetNextWindowPos({w * 0.6f, 0}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({w * 0.4f, h}, ImGuiCond_FirstUseEver);
    DrawStats();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void ScenePanel::DrawHierarchy() {
    ImGui::Begin("Hierarchy");
    std::function<void(GameObject&)> node = [&](GameObject& go) {
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow;
        if (go.transform()->GetChildCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
        if (go.GetInstanceID() == selected_) flags |= ImGuiTreeNodeFlags_Selected;
        if (!go.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.5f, 0.5f, 0.5f, 1));
        const bool open =
            ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<std::intptr_t>(go.GetInstanceID())), flags,
                              "%s", go.GetName().c_str());
        if (!go.activeInHierarchy()) ImGui::PopStyleColor();
        if (ImGui::IsItemClicked()) selected_ = go.GetInstanceID();
        if (open) {
            for (Transform* child : go.transform()->Children())
                if (!child->gameObject()->IsDestroyQueued()) node(*child->gameObject());
            ImGui::TreePop();
        }
    };
    for (GameObject* root : World::Instance().RootObjects())
        if (!root->IsDestroyQueued()) node(*root);
    ImGui::End();
}

std::vector<ScenePanel::FieldRow> ScenePanel::FieldRows(const Component& c) {
    std::vector<FieldRow> rows;
    const TypeInfo* type = c.GetTypeInfo();
    if (!type) return rows;
    const nlohmann::json described = DescribeComponent(c);
    const nlohmann::json shown =
        described.contains("fields") ? described["fields"] : nlohmann::json::object();
    // Text fields may hold bytes that are not UTF-8: shown replaced, never thrown.
    constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
    std::set<std::string> seen;
    for (const TypeInfo* k = type; k; k = k->base) {
        std::vector<const std::pair<const std::string, TypeInfo::FieldReader>*> fields;
        for (const auto& entry : k->fields) fields.push_back(&entry);
        std::sort(fields.begin(), fields.end(), [](auto* a, auto* b) { return a->first < b->first; });
        for (const auto* entry : fields) {
            const auto& [name, reader] = *entry;
            if (!seen.insert(name).second) continue;
            std::string value;
            if (reader.value)
                value = reader.value(c).dump(-1, ' ', false, kReplace);
            else if (shown.contains(name))
                value = shown[name].dump(-1, ' ', false, kReplace);
            rows.push_back({name, std::move(value), &reader});
        }
    }
    return rows;
}

void ScenePanel::DrawSelected() {
    ImGui::Begin("Components");
    GameObject* go = FindById(selected_);
    if (!go) {
        ImGui::TextUnformatted("Select an object in the hierarchy.");
        ImGui::End();
        return;
    }
    bool active = go->activeSelf();
    if (ImGui::Checkbox(go->GetName().c_str(), &active)) go->SetActive(active);
    ImGui::Text("tag %s, layer %d", go->GetTag().c_str(), go->GetLayer());
    Transform& t = *go->transform();
    Vector3 p = t.GetLocalPosition(), e = t.GetLocalEulerAngles(), s = t.GetLocalScale();
    if (ImGui::DragFloat3("position", &p.x, 0.05f)) t.SetLocalPosition(p);
    if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) t.SetLocalEulerAngles(e);
    if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t.SetLocalScale(s);
    int index = 0;
    for (const auto& c : go->Components()) {
        if (c.get() == &t || c->IsDestroyQueued()) continue;
        ImGui::PushID(index++);
        const std::string kind(c->GetKindName());
        if (ImGui::CollapsingHeader(kind.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                bool enabled = b->GetEnabled();
                if (ImGui::Checkbox("enabled", &enabled)) b->SetEnabled(enabled);
            }
            const nlohmann::json fields = DescribeComponent(*c);
            // Writing goes through the fields the type registered for templates: a JSON value,
            // one field at a time, starting from the value it has now.
            std::set<std::string> listed;
            for (const FieldRow& row : FieldRows(*c)) {
                listed.insert(row.name);
                const FieldReader& reader = *row.reader;
                ImGui::PushID(row.name.c_str());
                const bool editing = editComponent_ == c->GetInstanceID() && editField_ == row.name;
                const char* now = row.value.empty() ? "(not shown)" : row.value.c_str();
                if (!editing) {
                    if (ImGui::SmallButton("edit")) {
                        editComponent_ = c->GetInstanceID();
                        editField_ = row.name;
                        std::snprintf(fieldValue_, sizeof fieldValue_, "%s", row.value.c_str());
                        fieldResult_.clear();
                    }
                    ImGui::SameLine();
                    ImGui::Text("%s: %s", row.name.c_str(), now);
                } else {
                    ImGui::Text("%s (now %s)", row.name.c_str(), now);
                    ImGui::InputText("JSON value", fieldValue_, sizeof fieldValue_);
                    if (ImGui::Button("Set")) {
                        try {
                            reader(*c, nlohmann::json::parse(fieldValue_));
                            fieldResult_ = "set " + row.name;
                        } catch (const std::exception& ex) {
                            fieldResult_ = ex.what();
                        }
                    }
                    ImGui::SameLine();
                    if (ImGui::Button("Done")) {
                        editComponent_ = 0;
                        editField_.clear();
                    }
                    if (!fieldResult_.empty()) ImGui::TextWrapped("%s", fieldResult_.c_str());
                }
                ImGui::PopID();
            }
            // What is shown but cannot be written.
            if (fields.contains("fields"))
                for (auto it = fields["fields"].begin(); it != fields["fields"].end(); ++it)
                    if (!listed.count(it.key()))
                        ImGui::BulletText("%s: %s", it.key().c_str(),
                                          it.value()
                                              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                                              .c_str());
        }
        ImGui::PopID();
    }
    ImGui::End();
}

void ScenePanel::DrawLog() {
    ImGui::Begin("Log");
    for (int i = 0; i < 5; ++i) {
        if (i) ImGui::SameLine();
        ImGui::Checkbox(kLevelNames[i], &showLevel_[i]);
    }
    ImGui::BeginChild("lines");
    {
        std::lock_guard lock(logMutex);
        for (const Entry& entry : log_) {
            if (!showLevel_[entry.type]) continue;
            const bool bad = entry.type == 0 || entry.type == 1 || entry.type == 4;
            if (bad) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.45f, 0.4f, 1));
            if (entry.type == 2) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.85f, 0.4f, 1));
            ImGui::TextUnformatted(entry.text.c_str());
            if (bad || entry.type == 2) ImGui::PopStyleColor();
        }
    }
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
}

void ScenePanel::DrawStats() {
    ImGui::Begin("Client");
    ImGui::Text("frame %d, %.1f ms (%.0f fps), game time %.1f s", Time::frameCount,
                Time::unscaledDeltaTime * 1000,
                Time::unscaledDeltaTime > 0 ? 1 / Time::unscaledDeltaTime : 0.0, Time::time);
    const ScenePanelHooks& hooks = Hooks();
    if (hooks.luaMemoryKb) ImGui::Text("Lua memory: %.0f KB", hooks.luaMemoryKb());
    if (hooks.networkState) ImGui::TextWrapped("network: %s", hooks.networkState().c_str());
    ImGui::Checkbox("colliders", &SceneRenderer::overlays.colliders);
    ImGui::SameLine();
    ImGui::Checkbox("agent paths", &SceneRenderer::overlays.agentPaths);
    ImGui::Separator();
    ImGui::TextUnformatted("Lua console");
    // Opening the scene panel puts the keyboard in the console.
    if (focusConsole_) {
        ImGui::SetKeyboardFocusHere();
        focusConsole_ = false;
        Debug::Log("scene panel shown, the Lua console has the keyboard (F1 hides it)");
    }
    if (ImGui::InputText("##lua", console_, sizeof console_, ImGuiInputTextFlags_EnterReturnsTrue)) {
        if (console_[0]) {
            const std::string result = hooks.runLua ? hooks.runLua(console_) : "no script state";
            Debug::Log(std::string("console: ") + console_ + " -> " + result);
            consoleLines_.push_back(std::string("> ") + console_);
            if (!result.empty()) consoleLines_.push_back(result);
            while (consoleLines_.size() > 200) consoleLines_.pop_front();
            console_[0] = 0;
        }
        // Enter leaves the field; the keyboard comes back to the console on the next frame
        // (also when Enter is held and repeats on an empty line), and what is typed meanwhile waits.
        ImGui::SetKeyboardFocusHere(-1);
        heldKeys_->framesWaitingForConsole = 1;
    } else {
        heldKeys_->ConsoleSeen(ImGui::IsItemActive());
    }
    for (const std::string& line : consoleLines_) ImGui::TextWrapped("%s", line.c_str());
    ImGui::End();
}

}  // namespace eng::gl
