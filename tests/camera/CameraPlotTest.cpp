/*
 * Pins the wire bytes of a CameraPlot record by building the expected text from the innermost
 * message outwards, then parses it with an extra field added.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/tables/CameraPlot.pb.h"

namespace {

std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(static_cast<char>(v));
    return s;
}

TEST(CameraPlotTest, EncodesFloatsFixedWidthSkipsDefaultsAndKeepsUnknownFields) {
    Misc::CameraPlot plot;
    EXPECT_EQ(plot.point_size(), 0);
    Misc::CameraPlot::Vertex* v = plot.add_point();
    v->set_fov(2.f);  // 0x40000000
    // Zero is the default, so this adds no bytes to the vertex.
    v->set_distance(0.f);
    Misc::CameraPlot::PlotMonster* m = v->add_monsters();
    m->set_monsterid(-1);
    m->set_skillid(3);
    plot.set_speed(1.f);  // 0x3f800000

    // A negative varint is sign-extended to 64 bits, so the id -1 takes ten bytes.
    const std::string monster =
        Bytes({0x08, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 0x30, 0x03});
    const std::string vertex =
        Bytes({0x0d, 0x00, 0x00, 0x00, 0x40, 0x2a, static_cast<int>(monster.size())}) + monster;
    // Each nested length fits in one byte because it is below 128: 13 for the monster, 20 for the
    // vertex.
    const std::string expected =
        Bytes({0x0a, static_cast<int>(vertex.size())}) + vertex + Bytes({0x15, 0x00, 0x00, 0x80, 0x3f});
    EXPECT_EQ(plot.SerializeAsString(), expected);

    // Field 9 (varint 7) is no field of the record: it survives a read and a write.
    Misc::CameraPlot back;
    ASSERT_TRUE(back.ParseFromString(expected + Bytes({0x48, 0x07})));
    EXPECT_FLOAT_EQ(back.point(0).fov(), 2.f);
    EXPECT_EQ(back.point(0).monsters(0).monsterid(), -1);
    EXPECT_EQ(back.SerializeAsString(), expected + Bytes({0x48, 0x07}));
}

}  // namespace
