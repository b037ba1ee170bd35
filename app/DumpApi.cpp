#include "app/DumpApi.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "app/Composition.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/FieldReference.hpp"
#include "engine/core/Settings.hpp"
#include "engine/device/Application.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/bind/ApiDump.hpp"

namespace app {

namespace {

bool WriteComponentFields(const std::filesystem::path& file, std::string* error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << eng::FieldReferenceMarkdown();
    out.close();
    if (!out) *error = "cannot write " + file.string();
    return static_cast<bool>(out);
}

}  // namespace

int DumpApi(const ClientOptions& given) {
    namespace fs = std::filesystem;
    // The services want a data folder; a private one leaves no trace of the dump.
    std::error_code ec;
    const fs::path scratch =
        fs::temp_directory_path(ec) / fmt::format("vorclient-api-{}", std::random_device{}());
    fs::create_directories(scratch, ec);
    ClientOptions o = given;
    o.dataDir = scratch.string();
    eng::Engine::Reset();
    eng::Settings::Instance().Clear();
    eng::Application::dataDir = o.dataDir;
    int code = 1;
    if (StartServices(o)) {
        LuaManager::Instance().Create();
        std::string error;
        if (script::bind::WriteScriptApi(given.dumpApi, &error) &&
            WriteComponentFields(given.dumpApi / std::filesystem::path("components.md"), &error)) {
            std::cout << "script API written to " << given.dumpApi << "\n";
            // The notes say what the registrations cannot; a member without one is a gap in the
            // reference that the reader would meet.
            for (const std::string& problem : script::bind::ApiNoteProblems())
                std::cerr << "--dump-api: " << problem << "\n";
            code = 0;
        } else {
            std::cerr << "--dump-api: " << error << "\n";
        }
        StopServices();
    }
    eng::Engine::Reset();
    fs::remove_all(scratch, ec);
    return code;
}

}  // namespace app
