/*
 * Checks the embedded protobuf schemas against the layout that the binary table files need. The
 * embedded descriptor set supplies the list of schema files, while the descriptors examined come
 * from config::SchemaPool(), so the two have to name the same files. Two tests walk that list and
 * check rules that hold across tables: lists of scalars are not packed, and a table root has items
 * as its single field. The other two reach named messages through Message() and pin field numbers,
 * types and counts.
 */
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "src/config/Schemas.hpp"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

// Turns a failed lookup into an exception, so callers can use the reference without a null check.
// GoogleTest reports an exception that leaves a test body as a failure of that test.
const Descriptor& Message(const std::string& name) {
    const Descriptor* type = config::FindSchemaMessage(name);
    if (!type) throw std::runtime_error("no schema " + name);
    return *type;
}

// Visits a type before its nested types, to any depth. Looking at the roots alone would miss lists
// such as AI, which belongs to the nested schemes.Monster.Item.
void ForEachMessage(const Descriptor& type, const std::function<void(const Descriptor&)>& visit) {
    visit(type);
    for (int i = 0; i < type.nested_type_count(); ++i) ForEachMessage(*type.nested_type(i), visit);
}

google::protobuf::FileDescriptorSet EmbeddedSet() {
    google::protobuf::FileDescriptorSet set;
    std::string_view bytes = config::AllSchemasDescriptorSet();
    // EXPECT and not ASSERT, because the fatal form returns without a value and does not compile
    // in a function that returns one.
    EXPECT_TRUE(set.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    return set;
}

TEST(Schemas, EveryRepeatedScalarIsWrittenOneKeyPerElement) {
    int checked = 0;
    // Held in a local because the loop below binds to a list inside the set; with a temporary,
    // that list could be destroyed before the first pass.
    const auto set = EmbeddedSet();
    for (const auto& file : set.file()) {
        // The built descriptor is asked, not the raw file entry, because is_packed() on it
        // resolves the default of the file's syntax, while raw options show only what was written
        // out.
        const google::protobuf::FileDescriptor* built = config::SchemaPool().FindFileByName(file.name());
        ASSERT_NE(built, nullptr) << file.name();
        for (int m = 0; m < built->message_type_count(); ++m) {
            ForEachMessage(*built->message_type(m), [&](const Descriptor& type) {
                for (int f = 0; f < type.field_count(); ++f) {
                    const FieldDescriptor& field = *type.field(f);
                    // Strings and messages cannot be packed and are passed over. For the rest,
                    // packing would place all elements behind a single key.
                    if (field.is_repeated() && field.is_packable()) {
                        EXPECT_FALSE(field.is_packed()) << field.full_name();
                        ++checked;
                    }
                }
            });
        }
    }
    // Keeps the test from passing on nothing: with an empty set the loops would not run and no
    // expectation could fail.
    EXPECT_GT(checked, 100);
}

TEST(Schemas, EveryTableHasOnlyItemsAsField1) {
    std::set<std::string> tables;
    const auto set = EmbeddedSet();
    for (const auto& file : set.file()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (file.name().rfind("config/", 0) != 0) continue;  // messages of other subsystems
        const auto* built = config::SchemaPool().FindFileByName(file.name());
        for (int m = 0; m < built->message_type_count(); ++m) {
            const Descriptor& root = *built->message_type(m);
            const FieldDescriptor* items = root.FindFieldByName("items");
            if (!items) continue;  // data records such as navigation meshes and camera plots
            tables.insert(root.full_name());
            EXPECT_EQ(root.field_count(), 1) << root.full_name();
            EXPECT_EQ(items->number(), 1) << root.full_name();
            EXPECT_TRUE(items->is_repeated());
            // A pool holds one descriptor per type, so equal pointers show that items uses the
            // Item nested in this same root and not one of another table.
            ASSERT_EQ(items->message_type(), root.FindNestedTypeByName("Item")) << root.full_name();
        }
    }
    // The engine's tables, the download packs, the animation tables and the 146 script-side tables.
    EXPECT_EQ(tables.size(), 4u + 1u + 2u + 146u);
    // The size alone would not notice one table replaced by another, so some names are checked as
    // well.
    for (const char* name : {"schemes.Skill", "schemes.SkillVocation", "schemes.Creature", "schemes.Monster",
                             "schemes.DownloadPack", "Misc.AnimationEventSet", "Misc.SkillKeyFrames",
                             "schemes.GameScene", "schemes.EquipNewWing", "schemes.WordLevel"})
        EXPECT_EQ(tables.count(name), 1u) << name;
}

// One expected field. Number and type decide how its bytes are read: a value written under number
// 13 is an unknown field to a schema that says 14.
struct FieldCase {
    const char* message;
    const char* field;
    int number;
    FieldDescriptor::Type type;
    bool repeated;
};

TEST(Schemas, FieldNumbersAndTypesAreThoseOfTheTableFiles) {
    const FieldCase cases[] = {
        {"schemes.Skill.Item", "ID", 1, FieldDescriptor::TYPE_INT32, false},
        {"schemes.Skill.Item", "CasetEffectBone", 13, FieldDescriptor::TYPE_STRING, false},
        {"schemes.Skill.Item", "Push", 38, FieldDescriptor::TYPE_BOOL, false},
        {"schemes.Skill.Item", "DelayRate", 57, FieldDescriptor::TYPE_FLOAT, false},
        {"schemes.Skill.Item", "CameraActionID", 67, FieldDescriptor::TYPE_INT32, false},
        {"schemes.SkillVocation.Item", "SkillAttackFrameID", 10, FieldDescriptor::TYPE_INT32, true},
        {"schemes.SkillVocation.Item", "AttackType", 17, FieldDescriptor::TYPE_INT32, false},
        {"schemes.Creature.Item", "RotZ", 22, FieldDescriptor::TYPE_FLOAT, false},
        {"schemes.Monster.Item", "AI", 25, FieldDescriptor::TYPE_INT32, true},
        {"schemes.Monster.Item", "InterruptAttack", 45, FieldDescriptor::TYPE_BOOL, false},
        {"schemes.Monster.Item", "KillTips", 59, FieldDescriptor::TYPE_INT32, false},
        {"Misc.AnimationEventSet.Item", "time", 7, FieldDescriptor::TYPE_FLOAT, false},
        {"Misc.SkillKeyFrames.SkillAnimation", "dashType", 9, FieldDescriptor::TYPE_INT32, true},
        {"Misc.SkillKeyFrames.Item", "animations", 2, FieldDescriptor::TYPE_MESSAGE, true},
        {"Misc.NavigationMesh", "valid", 5, FieldDescriptor::TYPE_BOOL, true},
        {"Misc.NavigationMesh", "cols", 9, FieldDescriptor::TYPE_INT32, false},
        {"Misc.NavigationMesh.Triangle", "neighbour", 4, FieldDescriptor::TYPE_INT32, true},
        {"Misc.CameraPlot.Vertex", "monsters", 5, FieldDescriptor::TYPE_MESSAGE, true},
        {"Misc.CameraPlot.PlotMonster", "skillId", 6, FieldDescriptor::TYPE_INT32, false},
        {"schemes.DownloadPack.Item", "IsStandAlone", 11, FieldDescriptor::TYPE_INT32, false},
        // The one table whose first field is not number 1: the rest count on from 1.
        {"schemes.SkillAttackFrameMap.Item", "ID", 100, FieldDescriptor::TYPE_INT32, false},
        {"schemes.SkillAttackFrameMap.Item", "AnimationName", 1, FieldDescriptor::TYPE_STRING, false},
        {"schemes.SkillAttackFrameMap.Item", "Frame1", 2, FieldDescriptor::TYPE_FLOAT, false},
        {"schemes.SkillAttackFrameMap.Item", "InterruptFrame", 75, FieldDescriptor::TYPE_FLOAT, false},
        {"schemes.GameScene.Item", "ReLiveLocationZ", 21, FieldDescriptor::TYPE_FLOAT, true},
        {"schemes.GameScene.Item", "RefillHP", 77, FieldDescriptor::TYPE_INT32, false},
        {"schemes.ThreeVsThree.Item", "Duration", 23, FieldDescriptor::TYPE_UINT32, false},
        {"schemes.FirstRecharge.Item", "ParticlePath", 6, FieldDescriptor::TYPE_STRING, true},
        {"schemes.WordLevel.Item", "WordLevel", 1, FieldDescriptor::TYPE_INT32, false},
        {"schemes.EquipNewWing.Item", "NeedNumber", 10, FieldDescriptor::TYPE_INT32, false},
    };
    for (const FieldCase& c : cases) {
        const FieldDescriptor* field = Message(c.message).FindFieldByName(c.field);
        // A missing field ends the test here, since the next lines dereference the pointer; a
        // wrong number or type is recorded and the loop goes on.
        ASSERT_NE(field, nullptr) << c.message << "." << c.field;
        EXPECT_EQ(field->number(), c.number) << field->full_name();
        // INT32 and UINT32 share the varint wire type, so a mix-up would still parse; this
        // comparison tells them apart.
        EXPECT_EQ(field->type(), c.type) << field->full_name();
        EXPECT_EQ(field->is_repeated(), c.repeated) << field->full_name();
    }
}

// The counts catch a field added or dropped that the samples above do not name. The 76 of
// SkillAttackFrameMap fit numbers 1 to 75 plus ID at 100.
TEST(Schemas, FieldCountsOfTheEngineTables) {
    EXPECT_EQ(Message("schemes.Skill.Item").field_count(), 67);
    EXPECT_EQ(Message("schemes.SkillVocation.Item").field_count(), 17);
    EXPECT_EQ(Message("schemes.Creature.Item").field_count(), 22);
    EXPECT_EQ(Message("schemes.Monster.Item").field_count(), 59);
    EXPECT_EQ(Message("schemes.SkillAttackFrameMap.Item").field_count(), 76);
    EXPECT_EQ(Message("schemes.Equipment.Item").field_count(), 87);
}

}  // namespace
