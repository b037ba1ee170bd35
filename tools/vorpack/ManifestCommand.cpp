// vorpack manifest: writes the version manifests (remote and built-in), the name map
// "abcode.txt" and the built-in copies of the bundles from a content description, and signs the
// remote manifest. The description's format is in src/resources/ManifestBuilder.hpp.
//
//   vorpack manifest --content content.json --bundles out/bundles --remote out/server/version.xml
//                    --builtin-dir out/app/StreamingAssets [--key manifest.key] [--public-key-out key.pub]
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/JsonText.hpp"
#include "src/resources/ManifestBuilder.hpp"
#include "tools/vorpack/Sources.hpp"

namespace {

// The command's option values as typed. An empty string means the option was not given, which the
// callback relies on when it tests key and remote.
struct ManifestPaths {
    std::string content, bundles, remote, builtin, abcode, builtinDir, key, publicKeyOut;
};

/// The description holds only known keys (a misspelt "url" for "mirrors" must not silently write
/// no mirrors) and names at least one bundle.
void CheckContent(const std::string& file) {
    // Whatever fails in here, from reading the file to a misplaced key, ends as one line on stderr
    // and exit code 1 through CLI::RuntimeError.
    try {
        const nlohmann::json content = eng::ParseJsonText(vorpack::ReadWholeFile(file), file);
        // The key checks and lookups below need an object, so another kind of JSON is refused
        // first, with its kind named.
        if (!content.is_object())
            throw std::runtime_error(
                fmt::format("{0}: the file holds {1}, not a JSON object", file, eng::JsonKindName(content)));
        vorpack::RequireKnownKeysListed(content,
                                        {"ver", "mirrors", "versionurl", "downshowsize", "needspace",
                                         "needram", "channel", "abcode", "bundles"},
                                        file);
        // "channel" may be absent. When it is there, its own keys are held to a list just as the
        // top level's are.
        if (content.contains("channel"))
            vorpack::RequireKnownKeysListed(content["channel"], {"name", "ver", "url", "builtinVer"}, file,
                                            "channel");
        // A missing "bundles" falls back to an empty array, so it gets the same message as an
        // empty one or a value that is no array.
        const nlohmann::json bundles = content.value("bundles", nlohmann::json::array());
        if (!bundles.is_array() || bundles.empty())
            throw std::runtime_error(file + ": no bundles to write (\"bundles\" is empty)");
        // The index goes into the message, so a misspelt key in the third bundle is reported under
        // "bundles[2]".
        for (std::size_t i = 0; i < bundles.size(); ++i)
            vorpack::RequireKnownKeysListed(
                bundles[i], {"name", "type", "pack", "zip", "ver", "lday", "builtin", "builtinVer"}, file,
                "bundles[" + std::to_string(i) + "]");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorpack manifest: %s\n", e.what());
        throw CLI::RuntimeError(1);
    }
}

}  // namespace

void AddManifestCommand(CLI::App& app) {
    // CLI11 keeps references to these strings and fills them while parsing, after this function
    // has returned. The callback's copy of the shared pointer keeps them alive until then.
    auto p = std::make_shared<ManifestPaths>();
    CLI::App* command =
        app.add_subcommand("manifest", "write version manifests, abcode.txt and built-in copies");
    command->add_option("--content", p->content, "content description (JSON)")
        ->required()
        ->check(CLI::ExistingFile);
    command->add_option("--bundles", p->bundles, "folder holding the bundle files")
        ->required()
        ->check(CLI::ExistingDirectory);
    command->add_option("--remote", p->remote, "remote manifest to write");
    command->add_option("--builtin", p->builtin,
                        "built-in manifest to write (default <builtin-dir>/version.xml)");
    command->add_option("--abcode", p->abcode, "name map to write (default <builtin-dir>/abcode.txt)");
    command->add_option("--builtin-dir", p->builtinDir,
                        "built-in asset folder: copies of the built-in bundles");
    command
        ->add_option("--key", p->key, "Ed25519 private key file (PEM or 64 hex digits); writes <remote>.sig")
        ->check(CLI::ExistingFile);
    command->add_option("--public-key-out", p->publicKeyOut, "write the public key (64 hex digits) here");
    // Runs once the arguments are parsed. The option and description checks come before Build, so
    // a bad description stops the command before the builder starts.
    command->callback([p] {
        // The signature is written as <remote>.sig, so a key without a remote manifest would have
        // no file to sign.
        if (!p->key.empty() && p->remote.empty())
            throw CLI::ValidationError("manifest", "--key needs --remote");
        CheckContent(p->content);
        ManifestBuilder::Options options;
        options.content = p->content;
        options.bundleDir = p->bundles;
        options.remoteOut = p->remote;
        options.builtinOut = p->builtin;
        options.abcodeOut = p->abcode;
        options.builtinDir = p->builtinDir;
        options.keyFile = p->key;
        options.publicKeyOut = p->publicKeyOut;
        ManifestBuilder::Result result = ManifestBuilder::Build(options);
        // Build reports failure through its result rather than by throwing, so the error is turned
        // into exit code 1 here.
        if (!result) {
            std::fprintf(stderr, "vorpack manifest: %s\n", result.error.c_str());
            throw CLI::RuntimeError(1);
        }
        // The written files go to stdout, one a line, and errors go to stderr, so a script can
        // read the list by itself.
        for (const std::string& file : result.written) std::printf("%s\n", file.c_str());
    });
}
