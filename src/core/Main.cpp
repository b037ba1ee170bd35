#include "src/core/Main.hpp"

#include <chrono>

#include "engine/assets/Asset.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/storage/Prefs.hpp"
#include "src/config/TableSource.hpp"
#include "src/core/Premier.hpp"
#include "src/util/Helper.hpp"

void Main::PrepareFont() {
    // Nothing is drawn headless, so preparing the glyphs is keeping the font and its character
    // list together, ready for the first text.
    auto characters = eng::Resources::Load<eng::TextAsset>("scp/3620font");
    baseFont = eng::Resources::Load("font/3500font");
    if (characters) preparedCharacters = std::string(characters->text());
}

void Main::Awake() {
    // Its start runs at once when added at the hand-over.
    PrepareFont();
    Premier& premier = Premier::Instance();
    if (!premier.IsCreated()) {
        eng::Debug::Log("初始化大总理Premier");
        premier.Create();
        premier.main_ = gameObject();
        try {
            premier.animation_events_ = config::LoadTable<Misc::AnimationEventSet>("AnimationEventSet");
        } catch (const std::exception& e) {
            eng::Debug::LogError(e.what());
        }
        premier.IndexAnimationEvents();
    }
    Helper::SetGraphicsLevel(static_cast<eGraphicsLevel>(eng::Prefs::GetInt("GraphicsLevel", 0)));
}

void Main::Update() {
    Premier& premier = Premier::Instance();
    // A failed dispatch ends this frame's step: timers wait for the next frame.
    premier.ProcessNetMessage();
    Premier::Instance().GetTimerManager().Tick(static_cast<float>(eng::Time::deltaTime));
    if (guardManualClock || !eng::Engine::Instance().IsManualClock()) {
        // Not the wall clock: a network time correction steps it, and an honest device must not
        // look like a cheater for it.
        double now =
            monotonicSeconds
                ? monotonicSeconds()
                : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        if (!premier.cheater_ && guard_.Sample(eng::Time::unscaledTime, now)) {
            eng::Debug::LogWarning("game clock runs faster than the wall clock");
            premier.SetCheater();
        }
    }
}
