/*
 * Keeps two program-wide stores, shaders by name and a pool of temporary render textures. Both
 * hold their objects through unique_ptr, so the raw pointers handed out stay valid while the
 * containers grow. Callers do not own them and must not delete them.
 */
#include "engine/render/Textures.hpp"

#include <algorithm>
#include <map>

#include "engine/anim/Animator.hpp"

namespace eng {

namespace {

// std::less<> lets a string_view be looked up without building a string.
std::map<std::string, std::unique_ptr<Shader>, std::less<>>& Shaders() {
    static std::map<std::string, std::unique_ptr<Shader>, std::less<>> shaders;
    return shaders;
}

struct Temporary {
    std::unique_ptr<RenderTexture> texture;
    bool inUse = false;
};
std::vector<Temporary>& Temporaries() {
    static std::vector<Temporary> pool;
    return pool;
}

}  // namespace

Shader* Shader::Find(std::string_view name) {
    if (name.empty()) return nullptr;
    auto& shaders = Shaders();
    auto it = shaders.find(name);
    if (it == shaders.end())
        it = shaders.emplace(std::string(name), std::make_unique<Shader>(std::string(name))).first;
    return it->second.get();
}

int Shader::PropertyToID(std::string_view name) {
    // Shares the animator's hash, so a name has the same number in both places.
    return Animator::StringToHash(name);
}

RenderTexture::RenderTexture(int w, int h, int d, RenderTextureFormat f)
    : Object("RenderTexture"), width(w), height(h), depth(d), format(f) {}

bool RenderTexture::Create() {
    created_ = width > 0 && height > 0;
    return created_;
}

RenderTexture* RenderTexture::GetTemporary(int w, int h, int d, RenderTextureFormat f) {
    for (auto& t : Temporaries()) {
        RenderTexture& r = *t.texture;
        // All four values must match: a free 256x256 texture does not serve a request for 128x128.
        if (!t.inUse && r.width == w && r.height == h && r.depth == d && r.format == f) {
            t.inUse = true;
            return &r;
        }
    }
    Temporaries().push_back({std::make_unique<RenderTexture>(w, h, d, f), true});
    Temporaries().back().texture->Create();
    return Temporaries().back().texture.get();
}

// Only marks the texture as free; the pool keeps it for a later request. Null or a texture from
// elsewhere matches no entry and changes nothing.
void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    for (auto& t : Temporaries())
        if (t.texture.get() == texture) t.inUse = false;
}

}  // namespace eng
