// What scripts see of the resource manager: every typed read, the bundle catalogue and the
// paths. A nil name gives what the manager gives for a null one (false, none, after its log line).
#include <utility>

#include "engine/assets/Asset.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/Texture2D.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/resources/HotResManagerBindings.hpp"
#include "src/script/bind/Kit.hpp"

namespace {

// Scripts see the load and no outcome, as ever; a damaged bundle is fetched again either way.
void Cache() {
    HotResManager::Cache();
}

namespace bind = script::bind;
using script::LuaFunction;
using script::LuaValue;
using Name = HotResManager::NameArg;

// An absent text reaches scripts as nil, while a present but empty one stays an empty string, so a
// script can tell a missing entry from an empty one.
LuaValue ReadText(std::optional<std::string> text) {
    return text ? LuaValue(std::move(*text)) : LuaValue();
}
LuaValue ReadPb(std::string_view name) {
    return ReadText(HotResManager::ReadPb(name));
}
LuaValue ReadLua(std::string_view name) {
    return ReadText(HotResManager::ReadLua(name));
}
// Assets stay alive in their bundle's cache, so scripts may hold them as plain handles.
eng::PrefabAsset* ReadModel(Name name) {
    // The raw handle carries no ownership: the bundle's cache has to outlive every use a script
    // makes of it.
    return HotResManager::ReadModel(name).get();
}
eng::PrefabAsset* ReadFx(Name name) {
    return HotResManager::ReadFx(name).get();
}
eng::PrefabAsset* ReadUI(Name name) {
    return HotResManager::ReadUI(name).get();
}
eng::PrefabAsset* ReadAtlas(Name name) {
    return HotResManager::ReadAtlas(name).get();
}
eng::Texture2D* ReadImage(Name name) {
    return HotResManager::ReadImage(name).get();
}
eng::Texture2D* ReadTile2D(Name name) {
    return HotResManager::ReadTile2D(name).get();
}
eng::AudioClip* ReadSound(Name name) {
    return HotResManager::ReadSound(name).get();
}
eng::AssetBundle* GetAssetBundle(Name name) {
    // The manager's call wants a real name, so the optional is tested before it is dereferenced;
    // nil gives the script no bundle.
    return name ? HotResManager::GetAssetBundle(*name).get() : nullptr;
}
void LoadAssetBundleAsync(Name name) {
    // With nil nothing is requested and no error is raised.
    if (name) HotResManager::LoadAssetBundleAsync(*name);
}
std::string DecodeName(Name name) {
    // Nil gives an empty string here, not nil, so scripts can concatenate the result without a
    // check.
    return name ? HotResManager::DecodeStreamingAssetsFileName(*name) : std::string();
}
bool ReleaseImageWWW(Name url) {
    // The && stops at a nil url, so the manager is not called and the script gets false.
    return url && HotResManager::ReleaseImageWWW(*url);
}

/// The script's param goes with the request and comes back to its callback unchanged.
LuaValue ParamOf(const std::any& param) {
    // The pointer form of any_cast gives null instead of throwing when the any is empty or holds
    // another type; the callback then receives nil for its param.
    const auto* v = std::any_cast<LuaValue>(&param);
    return v ? *v : LuaValue();
}

// Shared body of the ReadModelAsync forms below. It turns the script function into the manager's
// callback type and packs the script's param into the request.
bool ReadModelAsync(eng::GameObject* parent, Name name, LuaFunction callback, LuaValue param,
                    std::optional<bool> isCreature) {
    HotResManager::ModelCallback done;
    // Without a script function `done` stays empty, so the manager is handed an empty callback and
    // not a wrapper around nothing. The lambda captures the function by value, which keeps its
    // registry reference for as long as the manager holds the callback.
    if (callback)
        done = [callback](eng::GameObject* instance, const std::any& p, const std::string& fileName) {
            // Scripts receive the instance, their own param and the file name, in that order. The
            // script's result is dropped, and a ScriptError is not caught here, so it travels on
            // to the code that invoked the callback.
            callback.Call({LuaValue(instance), ParamOf(p), LuaValue(fileName)});
        };
    // The param is stored in the std::any as exactly a LuaValue, the type ParamOf asks for.
    // Wrapping it in any other type would make it come back as nil.
    return HotResManager::ReadModelAsync(parent, name, std::move(done), std::any(std::move(param)),
                                         isCreature.value_or(false));
}
// The fixed-arity forms are registered together under one script name, because a function pointer
// carries no default arguments. With three arguments, for example, ReadModelAsync3 fills in a nil
// param and false for isCreature.
bool ReadModelAsync2(eng::GameObject* parent, Name name) {
    return ReadModelAsync(parent, name, {}, {}, false);
}
bool ReadModelAsync3(eng::GameObject* parent, Name name, LuaFunction callback) {
    return ReadModelAsync(parent, name, std::move(callback), {}, false);
}
bool ReadModelAsync4(eng::GameObject* parent, Name name, LuaFunction callback, LuaValue param) {
    return ReadModelAsync(parent, name, std::move(callback), std::move(param), false);
}
bool ReadModelAsync5(eng::GameObject* parent, Name name, LuaFunction callback, LuaValue param,
                     bool isCreature) {
    return ReadModelAsync(parent, name, std::move(callback), std::move(param), isCreature);
}

// Both the shared body of the shorter forms and the registered five-argument form, so changing its
// signature changes what scripts may pass.
bool ReadImageWWW(Name url, Name folder, Name file, LuaFunction callback, LuaValue param) {
    HotResManager::ImageCallback done;
    if (callback)
        done = [callback](const std::shared_ptr<eng::Texture2D>& tex, const std::string& folderName,
                          const std::string& fileName, const std::any& p) {
            // The texture goes out as a pointer to its Object base, without a share in its
            // ownership. A null texture stays null through the cast.
            callback.Call({LuaValue(static_cast<eng::Object*>(tex.get())), LuaValue(folderName),
                           LuaValue(fileName), ParamOf(p)});
        };
    return HotResManager::ReadImageWWW(url, folder, file, std::move(done), std::any(std::move(param)));
}
bool ReadImageWWW3(Name url, Name folder, Name file) {
    return ReadImageWWW(url, folder, file, {}, {});
}
bool ReadImageWWW4(Name url, Name folder, Name file, LuaFunction callback) {
    return ReadImageWWW(url, folder, file, std::move(callback), {});
}

// The catalogue as scripts see it: a table by bundle name of plain records, a copy; assigning
// such a table back replaces the catalogue.
bind::Pushed GetItems(lua_State* L) {
    // Array part 0, hash part one slot per item: the keys are names, and sizing the table up front
    // avoids rehashing while it fills.
    lua_createtable(L, 0, static_cast<int>(HotResManager::items_.size()));
    for (const HotResManager::Item& item : HotResManager::items_) {
        // 12 is the number of fields set below. It is only a size hint, so a further field would
        // still work but could cost a rehash.
        lua_createtable(L, 0, 12);
        // Once the value is pushed the record sits at -2; lua_setfield pops the value, which
        // leaves the record on top for the next field.
        auto setInt = [L](const char* k, lua_Integer v) {
            lua_pushinteger(L, v);
            lua_setfield(L, -2, k);
        };
        // The length is passed along, so text with embedded zero bytes is copied whole.
        auto setText = [L](const char* k, const std::string& v) {
            lua_pushlstring(L, v.data(), v.size());
            lua_setfield(L, -2, k);
        };
        setInt("pack", item.pack);
        setInt("zipType", item.zipType);
        setInt("downStatus", item.downStatus);
        setInt("zipStatus", item.zipStatus);
        setText("type", item.type);
        setText("name", item.name);
        setInt("ver", item.ver);
        setInt("size", item.size);
        setText("md5", item.md5);
        setText("md5zip", item.md5zip);
        setInt("path", item.path);
        setInt("urlIndex", item.urlIndex);
        // This pops the finished record into the outer table. Items sharing a name overwrite each
        // other, so the last one wins and the table can hold fewer entries than the catalogue.
        lua_setfield(L, -2, item.name.c_str());
    }
    return {1};
}

// Reads the whole table into a local list first and touches the catalogue only afterwards, so a
// bad record throws while the old catalogue is still intact.
void SetItems(bind::LuaTable table, lua_State* L) {
    bind::StackRestore restore(L);
    table.ref.Push(L);
    // An absolute index, because the pushes in the loop would shift a relative one.
    const int t = lua_gettop(L);
    std::vector<HotResManager::Item> items;
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        if (!lua_istable(L, -1)) bind::ThrowMessage("items_ takes a table of bundle records");
        // Also absolute: the readers below push onto the stack while they look up fields of this
        // record.
        const int r = lua_gettop(L);
        HotResManager::Item item;
        // A missing or non-numeric field reads as 0, and a numeric string is converted, so "12"
        // gives 12.
        auto num = [&](const char* k) {
            lua_getfield(L, r, k);
            const lua_Integer v = lua_tointeger(L, -1);
            lua_pop(L, 1);
            return v;
        };
        // Numbers are accepted and turned into text; a missing field gives an empty string. The
        // text is copied before the pop, since Lua may free the string once it is off the stack.
        auto text = [&](const char* k) {
            lua_getfield(L, r, k);
            std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
            return v;
        };
        item.pack = static_cast<std::int32_t>(num("pack"));
        item.zipType = static_cast<std::int32_t>(num("zipType"));
        item.downStatus = static_cast<HotResManager::eDownStatus>(num("downStatus"));
        item.zipStatus = static_cast<HotResManager::eZipStatus>(num("zipStatus"));
        item.type = text("type");
        item.name = text("name");
        // A record without a name takes its table key, so {["ui"] = {ver = 3}} gives an item named
        // "ui" with ver 3. The key must already be a string: lua_tostring would convert a numeric
        // key in place and confuse lua_next.
        if (item.name.empty() && lua_type(L, -2) == LUA_TSTRING) item.name = lua_tostring(L, -2);
        item.ver = static_cast<std::int32_t>(num("ver"));
        item.size = static_cast<std::int32_t>(num("size"));
        item.md5 = text("md5");
        item.md5zip = text("md5zip");
        item.path = static_cast<HotResManager::ePath>(num("path"));
        item.urlIndex = static_cast<std::int32_t>(num("urlIndex"));
        items.push_back(std::move(item));
        // Drops the record but keeps the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
    }
    // From here on nothing is validated any more. The new order is that of lua_next, which Lua
    // leaves unspecified, so reading the catalogue and assigning it back may reorder it.
    HotResManager::items_.Clear();
    for (HotResManager::Item& item : items) HotResManager::items_.Add(std::move(item));
}

// Builds a fresh table on each read; changing it has no effect on abcodes_ until it is assigned
// back.
bind::Pushed GetCodes(lua_State* L) {
    lua_createtable(L, 0, static_cast<int>(HotResManager::abcodes_.size()));
    for (const auto& [name, code] : HotResManager::abcodes_) {
        lua_pushlstring(L, code.data(), code.size());
        lua_setfield(L, -2, name.c_str());
    }
    return {1};
}

void SetCodes(bind::LuaTable table, lua_State* L) {
    bind::StackRestore restore(L);
    table.ref.Push(L);
    std::map<std::string, std::string> codes;
    lua_pushnil(L);
    // At each test the stack holds the table and then the key, so -2 is the table.
    while (lua_next(L, -2) != 0) {
        // lua_type is used since lua_isstring would also let numbers through, and converting a
        // numeric key in place would break the traversal.
        if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TSTRING)
            bind::ThrowMessage("abcodes_ takes a table of names to codes");
        codes[lua_tostring(L, -2)] = lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    // Replaced in one move after every pair has passed the check, so a rejected table leaves the
    // old codes in place.
    HotResManager::abcodes_ = std::move(codes);
}

// The address of the static bundle field is a template argument, so each field gets a plain
// function of its own that the binder can take without captured state.
template <std::shared_ptr<eng::AssetBundle>* Slot>
eng::AssetBundle* GetBundle() {
    return Slot->get();
}
// shared_from_this joins the ownership the bundle already has; a new shared_ptr made from the raw
// pointer would free it twice. Nil empties the slot and gives up its share.
template <std::shared_ptr<eng::AssetBundle>* Slot>
void SetBundle(eng::AssetBundle* bundle) {
    *Slot = bundle ? bundle->shared_from_this() : nullptr;
}

}  // namespace

void RegisterHotResManagerBindings(lua_State* L) {
    // Returned kinds that the engine's own bindings may not have registered yet.
    if (!bind::FindClassByName("Texture2D"))
        bind::Class<eng::Texture2D, eng::Asset>(L, "Texture2D")
            .ReadOnly<&eng::Texture2D::width>("width")
            .ReadOnly<&eng::Texture2D::height>("height");
    if (!bind::FindClassByName("AudioClip"))
        bind::Class<eng::AudioClip, eng::Asset>(L, "AudioClip").ReadOnly<&eng::AudioClip::length>("length");

    // Entries naming HotResManager directly are bound as they are; the others go through the
    // adapters above. The properties run their getter on each read, so a script line such as
    // items_["ui"].ver = 5 changes only a temporary copy: the script has to keep the table, edit
    // it and assign it back.
    bind::Class<HotResManager>(L, "HotResManager")
        .Constructor<>()
        .StaticReadOnly<&HotResManager::UseHotBundle>("UseHotBundle")
        .StaticReadOnly<&HotResManager::url_ver>("url_ver")
        .StaticReadOnly<&HotResManager::WWW_STREAM_ASSET_PATH>("WWW_STREAM_ASSET_PATH")
        .StaticReadOnly<&HotResManager::FILE_STREAM_ASSET_PATH>("FILE_STREAM_ASSET_PATH")
        .StaticProperty<&GetCodes, &SetCodes>("abcodes_")
        .StaticField<&HotResManager::url_>("url_")
        .StaticField<&HotResManager::nDownloadShowRate>("nDownloadShowRate")
        .StaticProperty<&GetItems, &SetItems>("items_")
        .StaticProperty<&GetBundle<&HotResManager::Pb_>, &SetBundle<&HotResManager::Pb_>>("Pb_")
        .StaticProperty<&GetBundle<&HotResManager::Lua_>, &SetBundle<&HotResManager::Lua_>>("Lua_")
        .StaticProperty<&GetBundle<&HotResManager::UI_>, &SetBundle<&HotResManager::UI_>>("UI_")
        .Static<&DecodeName>("DecodeStreamingAssetsFileName")
        .Static<&Cache>("Cache")
        .Static<&HotResManager::GetDownloadUrl>("GetDownloadUrl")
        .Static<&HotResManager::IsUsePack>("IsUsePack")
        .Static<&HotResManager::SetUsePack>("SetUsePack")
        .Static<&GetAssetBundle>("GetAssetBundle")
        .Static<&LoadAssetBundleAsync>("LoadAssetBundleAsync")
        .Static<&HotResManager::IsBundleLoaded>("IsBundleLoaded")
        .Static<&HotResManager::IsBundleDownloaded>("IsBundleDownloaded")
        .Static<&HotResManager::GetBundlePackID>("GetBundlePackID")
        .Static<&ReadPb>("ReadPb")
        .Static<&ReadLua>("ReadLua")
        .Static<&ReadUI>("ReadUI")
        .Static<&ReadAtlas>("ReadAtlas")
        .Static<&ReadImage>("ReadImage")
        .Static<&HotResManager::GetModelABName>("GetModelABName")
        .Static<&ReadModel>("ReadModel")
        .Static<&ReadSound>("ReadSound")
        .Static<&ReadModelAsync2, &ReadModelAsync3, &ReadModelAsync4, &ReadModelAsync5>("ReadModelAsync")
        .Static<&ReadFx>("ReadFx")
        .Static<&HotResManager::GetSceneABName>("GetSceneABName")
        .Static<&HotResManager::ReadScene>("ReadScene")
        .Static<&ReadTile2D>("ReadTile2D")
        .Static<&ReadImageWWW3, &ReadImageWWW4, &ReadImageWWW>("ReadImageWWW")
        .Static<&ReleaseImageWWW>("ReleaseImageWWW")
        .Static<&HotResManager::CheckReleaseImageWWW>("CheckReleaseImageWWW");
}
