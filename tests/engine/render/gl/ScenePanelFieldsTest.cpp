// The scene panel's field editor lists each field a component's type registered once, with the
// value it holds now, so that an edit starts from what is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/GameObject.hpp"
#include "engine/render/gl/ScenePanel.hpp"
#include "engine/ui/UIRegistry.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "support/TestWorld.hpp"

namespace {

TEST(ScenePanelFields, EachRegisteredFieldOnceWithItsCurrentValue) {
    test::TestWorld world;
    eng::RegisterUITypes();
    auto* label = eng::GameObject::Create("Label")->AddComponent<eng::UILabel>();
    label->fontSize = 31;
    label->width = 250;
    label->maxLineCount = 2;
    label->SetText("hello");
    const auto rows = eng::gl::ScenePanel::FieldRows(*label);
    std::set<std::string> names;
    for (const auto& row : rows) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " listed twice";
        ASSERT_NE(row.reader, nullptr) << row.name;
    }
    // The label's own fields and those of every widget.
    const std::pair<const char*, const char*> values[] = {
        {"fontSize", "31"}, {"width", "250"}, {"maxLineCount", "2"}, {"alpha", "1.0"}};
    for (const auto& [name, value] : values) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == name; });
        ASSERT_NE(it, rows.end()) << name;
        EXPECT_EQ(it->value, value) << name;
    }
    // A change shows at once; writing goes through the row's reader.
    label->fontSize = 18;
    for (const auto& row : eng::gl::ScenePanel::FieldRows(*label))
        if (row.name == "fontSize") {
            EXPECT_EQ(row.value, "18");
            (*row.reader)(*label, nlohmann::json::parse("24"));
        }
    EXPECT_EQ(label->fontSize, 24);
}

}  // namespace
