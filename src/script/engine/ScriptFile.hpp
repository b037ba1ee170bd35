#pragma once
// The platform's File as scripts see it: whole-file reads and writes, and the file operations
// scripts use. Each failure throws std::runtime_error naming the file.
#include <string>
#include <string_view>

namespace script::stdlib::file {

std::string ReadAllText(const std::string& path);
void WriteAllText(const std::string& path, std::string_view text);
void AppendAllText(const std::string& path, std::string_view text);
bool Exists(const std::string& path);
void Delete(const std::string& path);
void Copy3(const std::string& from, const std::string& to, bool overwrite);
void Copy2(const std::string& from, const std::string& to);
void Move(const std::string& from, const std::string& to);

}  // namespace script::stdlib::file
