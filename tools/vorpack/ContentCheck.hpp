#pragma once
// What a publish refuses before anything is written: every file of the game's bundles read the
// way the client will read it, so a fault shows here, with its file, and not on a player's phone.
//   scripts       compile as Lua 5.1 text (no binary chunks)
//   templates,    JSON; every key, component type and field one the client registers (the
//   scenes        nearest name in the message); mesh names a built-in shape or a .mesh of the
//                 game, a collider's mesh one its reader takes; a scene's navmesh a .navmesh
//                 of the game
//   controllers   what the client's animator reads
#include <filesystem>
#include <string>
#include <vector>

namespace vorpack {

struct ContentFile {
    std::string entry;  ///< the path inside its bundle
    std::string shown;  ///< the file as messages name it (its source path)
    /// Null for a file whose bytes are not read (images, sounds): only its name counts.
    const std::string* bytes = nullptr;
};

/// Whether CheckContent reads the bytes of this entry (scripts, templates, scenes, controllers,
/// meshes, materials).
bool IsCheckedContent(const std::string& entry);

/// Throws std::runtime_error naming the file and the fault. `builtIn` are the built-in resource
/// paths the application carries (they answer mesh and navmesh names too). The component types
/// must be registered before.
void CheckContent(const std::vector<ContentFile>& files, const std::vector<std::string>& builtIn);

}  // namespace vorpack
