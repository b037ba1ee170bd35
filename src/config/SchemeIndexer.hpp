#pragma once
// A table decoded once and indexed by the ID of its rows. The indexer owns the rows; callers keep
// pointers to them for as long as the indexer lives, and nothing changes a row after loading.
#include <google/protobuf/arena.h>

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

namespace config {
/// Arena options for decoding a table file of that many bytes: a first block of about twice its
/// size, a multiple of 8 so that the records the arena keeps at the block's end stay aligned.
google::protobuf::ArenaOptions TableArenaOptions(std::size_t fileBytes);
}  // namespace config

template <class Table>
class SchemeIndexer {
  public:
    using Item = typename Table::Item;

    SchemeIndexer(const SchemeIndexer&) = delete;
    SchemeIndexer& operator=(const SchemeIndexer&) = delete;

    /// Reads and indexes the table on the first call; later calls return true at once. A missing
    /// table or bytes that do not decode throw config::TableError and leave the indexer empty.
    bool Load();

    /// The row whose ID is `id` (the last such row of the file), or null.
    const Item* GetItem(std::int32_t id) const;

    bool IsLoaded() const { return data_ != nullptr; }
    /// The decoded table, or null before loading.
    const Table* GetData() const { return data_; }

    const std::string& FileName() const { return file_name_; }

  protected:
    SchemeIndexer(std::string_view fileName, std::string_view completionLine)
        : file_name_(fileName), completion_line_(completionLine) {}
    ~SchemeIndexer() = default;

    Table* data_ = nullptr;  // lives in arena_
    // Entries are never erased, so they come from a buffer that is only ever released whole.
    std::pmr::monotonic_buffer_resource index_memory_;
    std::pmr::unordered_map<std::int32_t, std::int32_t> id_index_map_{&index_memory_};

  private:
    // The rows are decoded into one arena: they stay for the whole run, and a table of many rows
    // decodes faster without an allocation per text field.
    std::unique_ptr<google::protobuf::Arena> arena_;
    std::string file_name_;
    std::string completion_line_;
};
