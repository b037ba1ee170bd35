#include "core/Bootstrap.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/device/Application.hpp"

void Bootstrap::Register() { eng::TypeRegistry::Instance().Register<Bootstrap>("Bootstrap"); }

void Bootstrap::Awake() {
    eng::Application::targetFrameRate = 30;
    eng::Application::sleepTimeout = eng::Application::NeverSleep;
    eng::GameObject::DontDestroyOnLoad(gameObject());
    eng::Debug::Log("client started");
}

void Bootstrap::Update() { ++frames_; }

void Bootstrap::OnDestroy() { eng::Debug::Log(fmt::format("client stopped after {0} frames", frames_)); }
