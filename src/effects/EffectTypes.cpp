/*
 * Makes the effect components known to the type registry under their names, with the fields that
 * can be set by name and the messages they answer. It also registers the engine's render data
 * types and supplies the frame-rate hook of the action code. The registry itself serves as the
 * memory of an earlier run, so no separate flag is kept.
 */
#include "src/effects/EffectTypes.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/JsonMath.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/render/RenderData.hpp"
#include "src/actions/ActionPartners.hpp"
#include "src/effects/AttachComp.hpp"
#include "src/effects/FPS.hpp"
#include "src/effects/FollowEffectComp.hpp"
#include "src/effects/NcDestroyEvent.hpp"
#include "src/effects/ParticleSystemControler.hpp"
#include "src/effects/PickComp.hpp"
#include "src/effects/ShaderColorChange.hpp"
#include "src/effects/Shadow.hpp"
#include "src/effects/TextureColor.hpp"
#include "src/effects/UVFlow.hpp"
#include "src/script/LuaManager.hpp"
#include "src/util/Helper.hpp"
#include "src/util/HelperBindings.hpp"

void RegisterEffectTypes() {
    eng::RegisterRenderDataTypes();
    // An existing hook stays in place, so one installed before this call wins.
    if (!ActionHooks::currentFps) ActionHooks::currentFps = [] { return Helper::GetCurFPS(); };

    auto& registry = eng::TypeRegistry::Instance();
    // The first type registered below stands for the whole list. Keep its name here and there the
    // same, or a second call would register everything again.
    if (registry.Find("ParticleSystemControler")) return;

    using eng::FieldOf;
    auto& psc = registry.Register<ParticleSystemControler>("ParticleSystemControler");
    psc.fields["lifeTime"] = FieldOf(&ParticleSystemControler::lifeTime);
    psc.fields["inherit_rotation_"] = FieldOf(&ParticleSystemControler::inherit_rotation_);
    psc.fields["offsetY_"] = FieldOf(&ParticleSystemControler::offsetY_);

    auto& fps = registry.Register<FPS>("FPS");
    fps.fields["hideFPS"] = FieldOf(&FPS::hideFPS);

    auto& follow = registry.Register<FollowEffectComp>("FollowEffectComp");
    // FollowEffectComp::Begin resets both of these fields, so values meant for a flight have to be
    // set after Init or InitEx.
    follow.fields["explodeEffectName"] = FieldOf(&FollowEffectComp::explodeEffectName);
    follow.fields["isHighPriority"] = FieldOf(&FollowEffectComp::isHighPriority);

    // attachTarget is not among the fields: until code sets it, Update does nothing, whatever the
    // flags say.
    auto& attach = registry.Register<AttachComp>("AttachComp");
    attach.fields["usePosition"] = FieldOf(&AttachComp::usePosition);
    attach.fields["useRotation"] = FieldOf(&AttachComp::useRotation);
    attach.fields["useScale"] = FieldOf(&AttachComp::useScale);
    attach.fields["useOffset"] = FieldOf(&AttachComp::useOffset);
    attach.fields["posOffset"] = FieldOf(&AttachComp::posOffset);

    auto& flash = registry.Register<ShaderColorChange>("ShaderColorChange");
    flash.fields["mMaxLife"] = FieldOf(&ShaderColorChange::mMaxLife);
    // The colour is read in OnEnable, so a change during a flash shows only when OnEnable runs
    // again.
    flash.fields["mColor"] = FieldOf(&ShaderColorChange::mColor);

    registry.Register<TextureColor>("TextureColor");
    registry.Register<UVFlow>("UVFlow").fields["scrollSpeed"] = FieldOf(&UVFlow::scrollSpeed);
    registry.Register<Shadow>("Shadow").fields["offset_"] = FieldOf(&Shadow::offset_);
    registry.Register<NcDestroyEvent>("NcDestroyEvent");

    auto& pick = registry.Register<PickComp>("PickComp");
    // The helper library's entity sets reset components through this message.
    pick.messages["Reset"] = eng::MessageOf(&PickComp::Reset);
    // A tap: the UI toolkit's click, or the platform's pointer release over the collider.
    pick.messages["OnClick"] = eng::MessageOf(&PickComp::OnClick);
    // Both names lead to the same method, so PickComp needn't know which source the tap came from.
    pick.messages["OnMouseUpAsButton"] = eng::MessageOf(&PickComp::OnClick);
}
