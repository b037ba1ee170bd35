#pragma once
// The notes of the script API reference (the .txt files beside this header), built into the binary.
#include <span>
#include <string_view>

namespace script::bind {

struct ApiNoteFile {
    const char* name;  // the file's name, for messages
    std::string_view text;
};

std::span<const ApiNoteFile> ApiNoteFiles();

}  // namespace script::bind
