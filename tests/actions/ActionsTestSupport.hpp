/*
 * Builds a complete combat setting in memory, so state machine tests run without content files.
 * SetUp registers the component types, fills the skill, vocation and event tables, hands them to
 * Premier and creates two effect pools; Make then assembles a character whose state manager finds
 * its partners on the same object. Hooks stand in for file reads and log the names asked for,
 * which tests compare afterwards. Much of this state is static (Helper, ActionHooks, Premier, the
 * pools, the table reader), so TearDown must undo it before the next test.
 */
#pragma once
// A small combat sandbox: skill and vocation tables in memory, the animation event table, effect
// pools, stand-ins for the navigation component and the effect controller, and characters of
// each kind with an animator, a sound source and an event simulator.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/tables/Skill.pb.h"
#include "config/tables/SkillVocation.pb.h"
#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavigationTypes.hpp"
#include "engine/pool/Pool.hpp"
#include "engine/render/Camera.hpp"
#include "src/actions/ActionPartners.hpp"
#include "src/actions/ActionsTypes.hpp"
#include "src/actions/AnimationEventSimulator.hpp"
#include "src/actions/AvartarStateManager.hpp"
#include "src/config/TableSource.hpp"
#include "src/core/Premier.hpp"
#include "src/core/TimerManagerComp.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/util/Helper.hpp"
#include "support/TestWorld.hpp"

namespace actions_test {

/// The navigation component as the states see it; the agent's answers are set by the test.
class FakeNavigation : public eng::Behaviour, public ActionNavigation {
  public:
    // Kept by the fake itself: set when a destination is accepted, dropped by NavStop. Nothing
    // moves, so it never clears by arrival.
    bool hasDestination = false;
    bool hasAgent = false;
    // False makes the agent refuse a destination even though it exists.
    bool agentAccepts = true;
    int stops = 0;
    int inits = 0;
    // Holds refused destinations too, because NavSetAgentDestination records before it checks the
    // agent.
    std::vector<eng::Vector3> sent;

    bool NavHasDestination() const override { return hasDestination; }
    void NavStop() override {
        ++stops;
        hasDestination = false;
    }
    bool NavHasAgent() const override { return hasAgent; }
    // After this call a destination can succeed: without an agent NavSetAgentDestination returns
    // false, whatever agentAccepts says.
    void NavInitAgent() override {
        ++inits;
        hasAgent = true;
    }
    bool NavSetAgentDestination(eng::Vector3 dst) override {
        sent.push_back(dst);
        if (!hasAgent || !agentAccepts) return false;
        hasDestination = true;
        return true;
    }
};

/// The effect controller of effect instances.
class FakeEffectControl : public eng::Behaviour, public ActionEffectControl {
  public:
    int inits = 0;
    // Starts at a value no real frame rate has, so a test can tell "never told" from a rate passed
    // in.
    float fps = -1;
    eng::Transform* parent = nullptr;
    // Tells SetParent(nullptr) from no call at all, since parent is null in both cases. Effects
    // attached to "world" rely on this.
    bool parentSet = false;
    float scale = 1;
    void InitLevelObject() override { ++inits; }
    void OnFpsChanged(float curFPS) override { fps = curFPS; }
    void SetParent(eng::Transform* p) override {
        parent = p;
        parentSet = true;
    }
    void SetScale(float s) override { scale = s; }
};

// The row stays owned by the table; the returned pointer lets the caller fill the optional
// columns. Columns left alone keep the protobuf defaults, such as an empty effect name.
inline schemes::Skill::Item* AddSkill(schemes::Skill& t, int id, int style, const char* attackAnimation) {
    auto* s = t.add_items();
    s->set_id(id);
    s->set_skillstyle(style);
    s->set_attackanimation(attackAnimation);
    return s;
}

// Times are in seconds from the start of the clip. Function names are the state manager's event
// handlers, such as OnAnimationHit.
inline void AddEvent(Misc::AnimationEventSet& set, const char* model, const char* animation,
                     const char* function, float time, const char* text = "", int i = 0, float f = 0) {
    auto* e = set.add_items();
    e->set_modelname(model);
    e->set_animationname(animation);
    e->set_functionname(function);
    e->set_time(time);
    e->set_stringparameter(text);
    e->set_intparameter(i);
    e->set_floatparameter(f);
}

// All models share this one list of states, so a state missing from a controller has to be tested
// with a hand-made one. Clips last one second and only "stand" and "run" loop.
inline std::shared_ptr<eng::AnimatorController> Controller(const char* name) {
    nlohmann::json states = nlohmann::json::array();
    for (const char* s : {"stand",  "idle",   "run",       "ready",  "pg1",   "pg2",   "pg3",
                          "skill1", "skill2", "skill3",    "skill4", "angry", "behit", "behit2",
                          "die",    "attack", "knockdown", "getup",  "born",  "ride",  "riderun"})
        states.push_back(
            {{"name", s}, {"length", 1.0}, {"loop", std::string(s) == "stand" || std::string(s) == "run"}});
    // nlohmann turns a list of string-first pairs into an object; the extra braces around the
    // layer make "layers" an array with one object in it.
    nlohmann::json doc = {{"name", name}, {"layers", {{{"name", "Base Layer"}, {"states", states}}}}};
    return eng::AnimatorController::FromJson(name, doc);
}

class ActionsTest : public ::testing::Test {
  protected:
    // Types come first because characters and effects add them later, and BuildTables must precede
    // InstallTables, which serialises what it finds.
    void SetUp() override {
        RegisterActionsTypes();
        script::RegisterScriptComponentTypes();
        auto& registry = eng::TypeRegistry::Instance();
        // SetUp runs once per test in the same process and the registry is a singleton, so the
        // check keeps a name from being registered twice.
        if (!registry.Find("FakeNavigation")) registry.Register<FakeNavigation>("FakeNavigation");
        // Registered under this name and not its own. Prefabs from readFx list no components, yet
        // loaded effects carry this fake, because the loading code adds the controller itself.
        if (!registry.Find("ParticleSystemControler"))
            registry.Register<FakeEffectControl>("ParticleSystemControler");
        eng::RegisterNavigationTypes();
        eng::RegisterRenderTypes();
        // Tests change limits, ranges and pause flags in these static fields, so a test starts
        // from the defaults.
        Helper::ResetFields();
        BuildTables();
        InstallTables();
        // Attack effects are counted in "skillfx"; hit effects and those loaded by scripts are
        // counted in "fx".
        skillfx = eng::PoolManager::Create("skillfx");
        fx = eng::PoolManager::Create("fx");
        // The name is logged before the answer is chosen, so failed reads show up in fxReads as
        // well. The name "missing" plays the absent file.
        ActionHooks::readFx = [this](std::string_view name) -> std::shared_ptr<eng::PrefabAsset> {
            fxReads.emplace_back(name);
            if (name == "missing") return nullptr;
            return std::make_shared<eng::PrefabAsset>(std::string(name),
                                                      nlohmann::json{{"name", std::string(name)}});
        };
        // Works like readFx, with "nosound" as the clip that cannot be read.
        ActionHooks::readSound = [this](std::string_view name) -> std::shared_ptr<eng::AudioClip> {
            soundReads.emplace_back(name);
            if (name == "nosound") return nullptr;
            return std::make_shared<eng::AudioClip>(std::string(name), 1, 1000, 1000);
        };
    }
    // The hooks and the table reader capture this fixture, so they must be gone before it is
    // destroyed. The hero is cleared as well, since it points to an object of the world being
    // reset.
    void TearDown() override {
        eng::PoolManager::DestroyAll();
        ActionHooks::Clear();
        Helper::SetHero(nullptr);
        Helper::ResetFields();
        eng::World::Reset();
        Premier::DestroyInstance();
        config::TableSource::Reset();
    }

    // Virtual so that a derived fixture can change the rows before InstallTables serialises them.
    // The rows differ on purpose in their bones, path separators and movement flags.
    virtual void BuildTables() {
        using S = schemes::Skill::Item;
        S* s = AddSkill(skills, 1001, 1, "pg1");
        // Backslashes here and slashes in the other rows: loading must take the last part,
        // "hero_pg1", from either form.
        s->set_attackeffect("effect\\skill\\hero_pg1");
        s->set_attackeffectbone("root");
        s->set_behiteffect("effect/hit/hit01");
        s->set_hitsound("hit01");
        s->set_stopbyrun(true);
        s = AddSkill(skills, 1002, 2, "pg2");
        s->set_attackeffect("effect/skill/hero_pg2");
        s->set_attackeffectbone("Bip001 Spine1");
        s = AddSkill(skills, 1003, 3, "pg3");
        s->set_attackeffect("effect/skill/hero_pg3");
        s->set_attackeffectbone("world");
        s->set_attackeffect2("effect/skill/hero_pg3_ground");
        s->set_canmove(true);
        s = AddSkill(skills, 1011, 4, "skill1");
        s->set_canmove(true);
        s->set_damageparameter1(2);
        s->set_damageparameter4(1);
        AddSkill(skills, 1015, 4, "skill4")->set_attackeffect("effect/skill/other");
        AddSkill(skills, 1012, 5, "skill2");  // neither StopByRun nor CanMove
        // "0" is a second way to say "no effect", next to the empty string of row 1014.
        AddSkill(skills, 1013, 6, "skill3")->set_attackeffect("0");
        AddSkill(skills, 1014, 7, "skill4");
        AddSkill(skills, 1021, 8, "angry")->set_attackeffect("effect/skill/hero_angry");
        AddSkill(skills, 5001, 9, "attack")->set_behiteffect("effect/hit/hit02");
        // No animation of its own, unlike 5001, although both have the same style.
        AddSkill(skills, 5002, 9, "");
        s = AddSkill(skills, 6001, 1, "");
        s->set_casteffecttype(1);
        s->set_behiteffect("behit");
        s->set_hitsound("0");
        s->set_behitanimation("behit2");
        s = AddSkill(skills, 6002, 1, "");
        s->set_casteffecttype(1);
        s->set_behiteffect("effect/hit/hit03");
        s->set_hitsound("hit03");
        // The style column of these three rows holds a state's enum value: applying 7003 takes a
        // character to eAS_Die.
        AddSkill(skills, 7001, eAS_Born, "born");
        AddSkill(skills, 7002, eAS_Combo1, "pg1");
        AddSkill(skills, 7003, eAS_Die, "die");
        // Links the hero's attack states to skills, for example Combo2 to 1002. Skill 1015 shares
        // style 4 with 1011 but is not named here.
        auto* v = vocations.add_items();
        v->set_id(1);
        v->set_combo1(1001);
        v->set_combo2(1002);
        v->set_combo3(1003);
        v->set_vocationattack1(1011);
        v->set_vocationattack2(1012);
        v->set_vocationattack3(1013);
        v->set_vocationattack4(1014);
        v->set_angry(1021);

        // In the three combos the hit comes before the interrupt and the interrupt before the end:
        // 0.25, 0.4 and 0.6 for pg1. Tests count their steps against these times, so a change here
        // shifts them.
        AddEvent(events, "hero", "pg1", "OnAnimationHit", 0.25f);
        AddEvent(events, "hero", "pg1", "OnAnimationInterrupted", 0.4f);
        AddEvent(events, "hero", "pg1", "OnAnimationEnd", 0.6f);
        AddEvent(events, "hero", "pg2", "OnAnimationHit", 0.3f);
        AddEvent(events, "hero", "pg2", "OnAnimationInterrupted", 0.45f);
        AddEvent(events, "hero", "pg2", "OnAnimationEnd", 0.7f);
        AddEvent(events, "hero", "pg3", "OnAnimationHit", 0.35f);
        AddEvent(events, "hero", "pg3", "OnAnimationInterrupted", 0.5f);
        AddEvent(events, "hero", "pg3", "OnAnimationEnd", 0.9f);
        AddEvent(events, "hero", "skill1", "OnAnimationHit", 0.4f);
        AddEvent(events, "hero", "skill1", "OnAnimationEnd", 1.0f);
        AddEvent(events, "hero", "skill2", "OnAnimationInterrupted", 0.3f);
        AddEvent(events, "hero", "skill2", "OnAnimationEnd", 0.8f);
        AddEvent(events, "hero", "behit", "OnAnimationEnd", 0.5f);
        AddEvent(events, "hero", "die", "OnAnimationEnd", 0.5f);
        // The tests give their monster the model name "Wolf", so matching these rows to it has to
        // ignore case.
        AddEvent(events, "WOLF", "attack", "OnAnimationHit", 0.3f);
        AddEvent(events, "WOLF", "attack", "OnAnimationEnd", 0.8f);
        AddEvent(events, "WOLF", "behit", "OnAnimationEnd", 0.4f);
        AddEvent(events, "WOLF", "pg1", "OnAnimationEnd", 0.5f);
    }

    // The tables pass through their serialised form, so Premier loads them by its normal path.
    void InstallTables() {
        tables["skill"] = skills.SerializeAsString();
        tables["SkillVocation"] = vocations.SerializeAsString();
        // The map is searched at the time of the call; a name that is not in it yields nullopt,
        // like a table that does not exist.
        config::TableSource::SetReader([this](std::string_view name) -> std::optional<std::string> {
            auto it = tables.find(std::string(name));
            if (it == tables.end()) return std::nullopt;
            return it->second;
        });
        // An instance left from earlier would still hold its own tables, so a new one is made
        // before loading.
        Premier::DestroyInstance();
        Premier& premier = Premier::Instance();
        premier.GetSchemeCenter().GetSkillScheme().Load();
        premier.GetSchemeCenter().GetSkillVocationScheme().Load();
        // Events skip the reader and are copied in directly. The index is built from this copy, so
        // the assignment has to come first.
        premier.animation_events_ = events;
        premier.IndexAnimationEvents();
    }

    // Plain pointers to components owned by the game object. lua and aes stay null unless Make was
    // asked for them.
    struct Character {
        eng::GameObject* go = nullptr;
        AvartarStateManager* asm_ = nullptr;
        AnimationEventSimulator* aes = nullptr;
        FakeNavigation* nav = nullptr;
        eng::Animator* animator = nullptr;
        eng::AudioSource* audio = nullptr;
        LuaDataComp* lua = nullptr;
        eAS state() const { return asm_->current_state_; }
        AvartarStateBase* current() const { return asm_->CurrentState(); }
        /// Enters a state as a server command would, whatever the rules.
        void Force(eAS e) const {
            // Passing a command is what sets this apart from GotoState(e) alone, which can refuse
            // the change.
            AvartarStateSyn command;
            command.state_ = e;
            asm_->GotoState(e, &command);
        }
        std::string playing() const { return animator->GetCurrentAnimatorStateInfo(0).shortName; }
    };

    struct Options {
        const char* model = "hero";
        bool lua = false;
        bool interruptAttack = false;
        bool simulator = true;
    };

    Character Make(const char* tag, Options o) {
        Character c;
        // The counter keeps names unique within a test and is raised here, before the UID below
        // uses it.
        c.go = eng::GameObject::Create(std::string(tag) + std::to_string(++made));
        c.go->SetTag(tag);
        eng::GameObject* model = eng::GameObject::Create("model");
        model->transform()->SetParent(c.go->transform(), false);
        // Named after the bone of skill 1002 and placed two levels down, so finding it takes a
        // search through the hierarchy and not just the direct children.
        eng::GameObject* spine = eng::GameObject::Create("Bip001 Spine1");
        spine->transform()->SetParent(model->transform(), false);
        spine->transform()->SetLocalPosition({0, 1, 0});
        // The animator sits on the child model, while sound, navigation and state manager sit on
        // the root.
        c.animator = model->AddComponent<eng::Animator>();
        c.animator->SetController(Controller(o.model));
        c.audio = c.go->AddComponent<eng::AudioSource>();
        c.nav = c.go->AddComponent<FakeNavigation>();
        c.go->AddComponent<eng::NavMeshAgent>();
        if (o.lua) {
            c.lua = c.go->AddComponent<LuaDataComp>();
            // Joined as text: the first character made gets "1001", the second "1002".
            c.lua->UID = "100" + std::to_string(made);
            c.lua->InterruptAttack = o.interruptAttack;
        }
        if (o.simulator) {
            c.aes = c.go->AddComponent<AnimationEventSimulator>();
            // Needs the controller assigned above, so the simulator comes after the animator.
            c.aes->SetModel();
        }
        // Added last, when its partners are already on the object. Tests use the current state
        // straight after Make, without a step.
        c.asm_ = c.go->AddComponent<AvartarStateManager>();
        return c;
    }
    // A default argument would not do: GCC and Clang reject Options{} there, because the nested
    // struct's member initialisers are needed before the enclosing class is complete.
    Character Make(const char* tag) { return Make(tag, Options{}); }

    // One step is 0.05 s, so Step(11) advances 0.55 s, just past an event at 0.5.
    test::TestWorld world{0.05};
    schemes::Skill skills;
    schemes::SkillVocation vocations;
    Misc::AnimationEventSet events;
    // Serialised bytes by table name, as the reader hands them out.
    std::map<std::string, std::string> tables;
    eng::Pool* skillfx = nullptr;
    eng::Pool* fx = nullptr;
    std::vector<std::string> fxReads;
    std::vector<std::string> soundReads;
    int made = 0;
};

}  // namespace actions_test
