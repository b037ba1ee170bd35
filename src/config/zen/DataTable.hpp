#pragma once
// An in-memory CSV table: rows of cell values and, when asked for, the column names.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/config/zen/StringConverter.hpp"

namespace Zen {

class DataTable;

class DataRow {
  public:
    DataRow(DataTable* table, std::vector<Value> items) : Table(table), ItemArray(std::move(items)) {}

    /// The cell of the named column (ignoring case), or the empty text.
    const Value& operator[](std::string_view columnName) const;
    /// The cell at `index`, or the empty text when the row has no such cell.
    const Value& operator[](std::int32_t index) const;

    DataTable* Table;
    std::vector<Value> ItemArray;
};

class DataTable {
  public:
    DataTable() = default;
    DataTable(const DataTable&) = delete;
    DataTable& operator=(const DataTable&) = delete;
    // Rows point back at their table, so moving re-points them.
    DataTable(DataTable&& other) noexcept;
    DataTable& operator=(DataTable&& other) noexcept;

    DataRow& operator[](std::int32_t index) { return Rows.at(static_cast<std::size_t>(index)); }
    const DataRow& operator[](std::int32_t index) const { return Rows.at(static_cast<std::size_t>(index)); }

    /// Appends a row owned by this table.
    void Add(std::vector<Value> items);

    /// The first column whose name equals `name` ignoring (ASCII) case, or -1.
    std::int32_t GetIndex(std::string_view name) const;

    std::vector<DataRow> Rows;
    std::vector<std::string> Columns;
};

}  // namespace Zen
