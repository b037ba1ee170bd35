#pragma once
// A component driven by a script file: the file returns a table, whose functions receive the
// object's life events. Event functions are registered by name (from the table, or any script
// function with an optional text argument) and called as plain functions; "Awake" at load time
// and the UI, web and end-of-frame callbacks are method calls on the table.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "src/script/LuaFunction.hpp"
#include "src/script/LuaValue.hpp"

namespace eng {
class WebRequest;
}

class LuaMonoBehavior : public eng::Behaviour {
  public:
    /// Event names looked up in the table, in this order.
    static constexpr const char* kEventNames[] = {
        "Awake",   "Start",    "Update",    "OnMouseDown", "OnMouseUp",  "OnMouseDrag", "OnLevelWasLoaded",
        "OnClick", "OnEnable", "OnDisable", "OnDestroy",   "OnDespawned"};

    LuaMonoBehavior();
    ~LuaMonoBehavior() override;
    std::string_view GetKindName() const override { return "LuaMonoBehavior"; }

    /// Loads f; on success calls the table's "Awake" as a method and registers the events.
    void RunLuaFile(std::string f);
    void ReExecuteLuaFile();
    /// Method call on the table (the table first, then args); its results, or none.
    std::vector<script::LuaValue> CallLuaFunction(std::string_view funcName,
                                                  std::span<const script::LuaValue> args = {});
    bool Register(const std::string& f);
    void UnRegister(const std::string& f);
    /// Registers func for event f; with a text argument, the event passes it. False for no function.
    bool RegisterFunc(const script::LuaFunction& func, const std::string& f,
                      std::optional<std::string> param);
    /// Runs the "OnDisable" then "OnDestroy" registrations, then drops every registration.
    void Destroy();
    /// A click on the UI element go calls the table's luafuc(go); replaces go's earlier handler.
    void AddClick(eng::GameObject* go, std::string luafuc);
    /// Change handlers of a toggle / text input: the table's luafuc(), in the order added.
    void AddToggleChange(eng::GameObject* go, std::string luafuc);
    void AddInputChange(eng::GameObject* go, std::string luafuc);
    /// Fetches url; when done (or failed) calls the table's cb(request).
    void AddWWW(std::string url, std::string cb);
    /// Calls the table's cb() once at the end of this frame.
    void AddWaitForEndOfFrame(std::string cb);

    static eng::Component* AddComponent(eng::GameObject* go, std::string_view tn);
    static void DoString(std::string_view s);
    static void DontDestroyOnLoad(eng::GameObject* go);

    const std::string& GetLuaFile() const { return LuaFile_; }
    void SetLuaFile(std::string f) { LuaFile_ = std::move(f); }

    // Entry points for input and the UI toolkit.
    void OnMouseDown() { CallRegisterFunc("OnMouseDown"); }
    void OnMouseUp() { CallRegisterFunc("OnMouseUp"); }
    void OnMouseDrag() { CallRegisterFunc("OnMouseDrag"); }
    /// The toolkit reports a click on this object.
    void OnClick() { CallRegisterFunc("OnClick"); }
    /// The toolkit reports a click on an element given to AddClick; false when none is set.
    bool HandleClick(eng::GameObject* go);
    bool HandleToggleChange(eng::GameObject* go);
    bool HandleInputChange(eng::GameObject* go);
    bool OnMessage(std::string_view name, const eng::MessageArg& arg) override;

    /// Calls the function registered for an event, with its text argument if it has one.
    void CallRegisterFunc(std::string_view name);
    bool HasRegistration(std::string_view name) const;
    const script::LuaRef& Table() const { return lua_table_; }

    std::string LuaFile_;
    script::LuaRef lua_table_;
    std::map<std::string, script::LuaFunction, std::less<>> functions_;
    std::map<std::string, std::string, std::less<>> functionsParam_;

  protected:
    void Awake() override { CallRegisterFunc("Awake"); }
    void Start() override { CallRegisterFunc("Start"); }
    void Update() override;
    void OnEnable() override { CallRegisterFunc("OnEnable"); }
    void OnDisable() override { CallRegisterFunc("OnDisable"); }
    void OnDestroy() override;
    void OnDespawned() override { CallRegisterFunc("OnDespawned"); }
    void OnSceneLoaded(std::string_view) override { CallRegisterFunc("OnLevelWasLoaded"); }

  private:
    bool Load();
    void AutoRegister();
    void LogCallFailure(std::string_view funcName) const;
    bool CallHandlers(std::map<int, std::vector<std::string>>& handlers, eng::GameObject* go);

    std::map<int, std::string> clickHandlers_;
    std::map<int, std::vector<std::string>> toggleHandlers_;
    std::map<int, std::vector<std::string>> inputHandlers_;
    std::vector<std::shared_ptr<eng::WebRequest>> pending_;
};

/// The fixed variant: its script file is set in the scene data; every call passes the table and
/// the host object.
class LuaMonoBehaviorEx : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "LuaMonoBehaviorEx"; }
    void OnMouseDown() { Call("OnMouseDown"); }
    void OnMouseUp() { Call("OnMouseUp"); }
    void OnMouseDrag() { Call("OnMouseDrag"); }
    bool OnMessage(std::string_view name, const eng::MessageArg& arg) override;

    std::string lua_file_name_;
    script::LuaRef lua_table_;
    script::LuaFunction lua_update_function_;

  protected:
    void Awake() override;
    void Start() override { Call("Start"); }
    void Update() override;

  private:
    void Call(std::string_view name);
};

/// Links a scene object to its entity in the scripts.
class LuaDataComp : public eng::Component {
  public:
    std::string_view GetKindName() const override { return "LuaDataComp"; }
    /// The entity id (decimal text of the server's 64-bit id).
    std::string UID;
    /// Whether a hit may interrupt this entity's general attack.
    bool InterruptAttack = false;
    eng::Ref<eng::GameObject> horse;
};

/// Re-runs one script file on demand (a control in the scene data calls it).
class LuaRefresh : public eng::Component {
  public:
    std::string_view GetKindName() const override { return "LuaRefresh"; }
    void RefreshLuaFile();
    std::string lua_file_ = "Refresh";
};

namespace script {
/// Makes the script host's components known to the type registry (by name; idempotent).
void RegisterScriptComponentTypes();
}  // namespace script
