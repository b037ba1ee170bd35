/*
 * Compares the keys of a JSON object with a list of allowed names and throws on the first one
 * outside it. The check itself is exact; only once a key has failed does the slower edit-distance
 * search run, to find a name worth suggesting. RequireKnownKeys passes the failed key to
 * UnknownKeyMessage, which asks ClosestKey and drops the hint when that returns an empty string.
 */
#include "engine/core/JsonKeys.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "engine/core/Text.hpp"

namespace eng {
namespace {

// Levenshtein distance kept in one row: before pass i, row[j] is the cost of turning the first i-1
// characters of `a` into the first j of `b`. Swapped neighbours cost two edits, so "tga" to "tag"
// gives 2.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Save the old value before it is overwritten: it is the diagonal neighbour of the
            // next column.
            const std::size_t up = row[j];
            const bool same = ToLowerAscii(a[i - 1]) == ToLowerAscii(b[j - 1]);
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string ClosestKey(std::string_view key, std::span<const std::string_view> known) {
    std::string_view best;
    std::size_t bestDistance = 0;
    for (std::string_view candidate : known) {
        const std::size_t d = EditDistance(key, candidate);
        // Strictly less, so on a tie the earlier name in `known` wins.
        if (best.empty() || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    // Past half the longer name the "nearest" key is a guess that misleads more than it helps.
    const std::size_t longer = std::max(key.size(), best.size());
    // "nmae" against "name" is 2 edits over 4 letters and passes (4 > 4 is false); "tga" against
    // "tag" is 2 over 3 and is dropped.
    if (best.empty() || bestDistance * 2 > longer) return {};
    return std::string(best);
}

std::string UnknownKeyMessage(std::string_view file, std::string_view where, std::string_view key,
                              std::span<const std::string_view> known) {
    std::string message = std::string(file) + ": unknown key \"" + std::string(key) + "\"";
    if (!where.empty()) message += " in " + std::string(where);
    const std::string closest = ClosestKey(key, known);
    if (!closest.empty()) message += " (did you mean \"" + closest + "\"?)";
    return message;
}

void RequireKnownKeys(const nlohmann::json& object, std::span<const std::string_view> known,
                      std::string_view file, std::string_view where) {
    if (!object.is_object()) return;
    for (const auto& item : object.items()) {
        // Letter case counts here, though not in the distance: "Name" is refused where "name" is
        // known, and "name" is then suggested at distance 0.
        if (std::find(known.begin(), known.end(), std::string_view(item.key())) == known.end())
            throw std::runtime_error(UnknownKeyMessage(file, where, item.key(), known));
    }
}

void RequireKnownKeys(const nlohmann::json& object, std::initializer_list<std::string_view> known,
                      std::string_view file, std::string_view where) {
    RequireKnownKeys(object, std::span<const std::string_view>(known.begin(), known.size()), file, where);
}

}  // namespace eng
