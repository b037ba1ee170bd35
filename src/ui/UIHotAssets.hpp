#pragma once
// Widgets in UI templates whose atlas, image, font or click sound live in bundles of their own:
// each component fills its widget's asset in from the resource manager when it is created.
// The fields are set on the template by its author.
#include <string>

#include "engine/core/Component.hpp"

class UIHotSprite : public eng::Behaviour {
  public:
    std::string atlasName;
    std::string saveSpriteName;

  protected:
    void Awake() override;
};

class UIHotTexture : public eng::Behaviour {
  public:
    std::string texture_name;

  protected:
    void Awake() override;
};

class UIHotFont : public eng::Behaviour {
  public:
    std::string fontPath;

  protected:
    void Awake() override;
};

class UIHotAudio : public eng::Behaviour {
  public:
    std::string audioPath;

  protected:
    void Start() override;
};

/// Registers the four components by name.
void RegisterUIHotAssets();
