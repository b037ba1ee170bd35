#pragma once
// Sits on every effect instance: quality levels by frame rate, following a parent, lifetime and
// the return to the effect pools ("skillfx", then "fx"; destroyed when neither made it), and a
// size scale that is undone when the effect goes back to its pool.
#include <string_view>
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "src/actions/ActionPartners.hpp"

class ParticleSystemControler final : public eng::Behaviour, public ActionEffectControl {
  public:
    std::string_view GetKindName() const override { return "ParticleSystemControler"; }

    eng::Ref<eng::GameObject> levelObject1;  ///< always shown
    eng::Ref<eng::GameObject> levelObject2;  ///< shown from 15 frames per second
    eng::Ref<eng::GameObject> levelObject3;  ///< shown from 25 frames per second
    /// Seconds. About 0: live while a particle system lives; positive: live this long; -0.01
    /// or less: never expire.
    float lifeTime = 0;
    bool inherit_rotation_ = true;
    /// The particle systems active in the hierarchy when the effect was made.
    std::vector<eng::Ref<eng::ParticleSystem>> ps_;
    float offsetY_ = 0;  ///< world units above the parent's origin

    void Pause();
    void Resume();
    void InitLevelObject() override;
    void OnFpsChanged(float curFPS) override;
    /// The `Parent` property (write-only for scripts).
    void SetParent(eng::Transform* parent) override;
    void SetScale(float fScale) override;

    float GetParticleScale() const { return m_fParticleScale; }
    bool HasParent() const { return bHasParent; }

    static constexpr float kSkillLevel2Fps = 15;
    static constexpr float kSkillLevel3Fps = 25;

  protected:
    void Awake() override;
    void LateUpdate() override;
    void OnSpawned() override;
    void OnDespawned() override;

  private:
    void Finish();
    void ApplyScale(float factor);

    float m_fAwakeTime = 0;
    float m_fParticleScale = 1;
    eng::Ref<eng::Transform> parent_;
    bool bHasParent = false;
    bool keptLogged_ = false;  // the "kept in a test scene" line is written once per effect
};
