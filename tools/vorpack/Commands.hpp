#pragma once
#include <vector>

namespace CLI {
class App;
}

void AddLzmaCommand(CLI::App& app);
void AddTablesCommand(CLI::App& app);
void AddNavmeshCommand(CLI::App& app);
void AddBundleCommand(CLI::App& app);
void AddManifestCommand(CLI::App& app);
void AddPublishCommand(CLI::App& app);
void AddKeygenCommand(CLI::App& app);
void AddModelCommand(CLI::App& app);

namespace vorpack {
using AddCommand = void (*)(CLI::App&);
inline std::vector<AddCommand> AllCommands() {
    return {&AddLzmaCommand,     &AddTablesCommand,  &AddNavmeshCommand, &AddBundleCommand,
            &AddManifestCommand, &AddPublishCommand, &AddKeygenCommand,  &AddModelCommand};
}
}  // namespace vorpack
