/*
 * Stores table cells and looks them up by position or column name. A name goes through the table's
 * GetIndex to a position, and a failed lookup ends in one shared empty text instead of an error.
 * Rows hold a raw pointer to their table for this, so both move operations must keep it current.
 */
#include "src/config/zen/DataTable.hpp"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "engine/core/Utf8.hpp"

namespace Zen {
namespace {

// Lookups return references, so the fallback has to outlive the call; a static does.
const Value& EmptyText() {
    static const Value empty{std::string()};
    return empty;
}

// Case-insensitive equality that does not depend on the device's language: each code point is
// compared by its upper-case form in the neutral UTF-8 locale ("Ä" equals "ä"; no Turkish rule).
bool EqualsIgnoreCaseInvariant(std::string_view a, std::string_view b) {
    // Made on first use and kept for the life of the process.
    static const locale_t neutral = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::size_t i0 = i, j0 = j;
        std::optional<char32_t> x = eng::NextUtf8(a, i), y = eng::NextUtf8(b, j);
        if (!x || !y) {
            // Malformed bytes match only the same bytes.
            if (x || y || a[i0] != b[j0]) return false;
            continue;
        }
        if (*x == *y) continue;
        // Without that locale only identical code points match.
        if (!neutral) return false;
        if (towupper_l(static_cast<wint_t>(*x), neutral) != towupper_l(static_cast<wint_t>(*y), neutral))
            return false;
    }
    // Both must be used up, or "Na" would equal "Name".
    return i == a.size() && j == b.size();
}

}  // namespace

// An unknown name gives -1, which the index overload turns into the empty text.
const Value& DataRow::operator[](std::string_view columnName) const {
    if (!Table) return EmptyText();
    return (*this)[Table->GetIndex(columnName)];
}

// The reference points into ItemArray and is valid only while that vector stays unchanged.
const Value& DataRow::operator[](std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= ItemArray.size()) return EmptyText();
    return ItemArray[static_cast<std::size_t>(index)];
}

DataTable::DataTable(DataTable&& other) noexcept
    : Rows(std::move(other.Rows)), Columns(std::move(other.Columns)) {
    for (DataRow& row : Rows) row.Table = this;
}

DataTable& DataTable::operator=(DataTable&& other) noexcept {
    Rows = std::move(other.Rows);
    Columns = std::move(other.Columns);
    for (DataRow& row : Rows) row.Table = this;
    return *this;
}

// Growing Rows can move the existing rows, so references to them don't survive an Add.
void DataTable::Add(std::vector<Value> items) {
    Rows.emplace_back(this, std::move(items));
}

// A linear search in which the first of several equal names wins.
std::int32_t DataTable::GetIndex(std::string_view name) const {
    for (std::size_t i = 0; i < Columns.size(); ++i)
        if (EqualsIgnoreCaseInvariant(Columns[i], name)) return static_cast<std::int32_t>(i);
    return -1;
}

}  // namespace Zen
