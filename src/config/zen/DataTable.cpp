/*
 * Looks up cells by position or column name and keeps the link from each row to its table. A
 * lookup by name goes through the table's column names to an index, and one that finds nothing
 * gives a shared empty text instead of failing. That link is a raw pointer, so Add sets it and
 * both moves set it again.
 */
#include "src/config/zen/DataTable.hpp"

#include <utility>

#include "engine/core/Text.hpp"

using eng::EqualsIgnoreCase;

namespace Zen {
namespace {

const Value& EmptyText() {
    // Static because the lookups return references, which must outlive the call.
    static const Value empty{std::string()};
    return empty;
}


}  // namespace

const Value& DataRow::operator[](std::string_view columnName) const {
    if (!Table)
        return EmptyText();
    return (*this)[Table->GetIndex(columnName)];
}

const Value& DataRow::operator[](std::int32_t index) const {
    // GetIndex reports an unknown column as -1, which ends here as the empty text, as does a row
    // shorter than the header.
    if (index < 0 || static_cast<std::size_t>(index) >= ItemArray.size())
        return EmptyText();
    return ItemArray[static_cast<std::size_t>(index)];
}

DataTable::DataTable(DataTable&& other) noexcept : Rows(std::move(other.Rows)), Columns(std::move(other.Columns)) {
    // Without this the moved rows would still point at the table they came from.
    for (DataRow& row : Rows)
        row.Table = this;
}

DataTable& DataTable::operator=(DataTable&& other) noexcept {
    Rows = std::move(other.Rows);
    Columns = std::move(other.Columns);
    for (DataRow& row : Rows)
        row.Table = this;
    return *this;
}

void DataTable::Add(std::vector<Value> items) { Rows.emplace_back(this, std::move(items)); }

std::int32_t DataTable::GetIndex(std::string_view name) const {
    for (std::size_t i = 0; i < Columns.size(); ++i)
        if (EqualsIgnoreCase(Columns[i], name))
            return static_cast<std::int32_t>(i);
    return -1;
}

}  // namespace Zen
