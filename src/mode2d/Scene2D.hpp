#pragma once
// The 2D scene builder: lays a grid of picture tiles on the ground, stretched along z so that an
// orthographic camera pitched angle_degree down sees them square, sets the main camera's size and
// pitch, and gives the follow camera its 2D angle, distance and bounding rectangle. Runs when the
// scene object is made.
#include <string>

#include "engine/core/Component.hpp"

class Scene2D : public eng::Behaviour {
  public:
    static constexpr const char* kTileTemplate = "plugin/prefab/Tile2D";
    /// World size of a tile is this many source pixels over pixels_per_meter_ (not size_tile_).
    static constexpr float kTileSourcePixels = 256;

    std::string name_ = "1_xinshoucun";  ///< first part of every tile's name
    std::string image_format_ = "png";
    int size_tile_ = 256;  ///< tile edge in source pixels

  private:
    float pixels_per_meter_ = 60;

  public:
    float pixels_insight_vertical_ = 600;  ///< source pixels visible vertically
    int size_scene_x = 128;                ///< scene width in source pixels
    int size_scene_z_ = 128;               ///< scene depth in source pixels
    int number_tiles_x = 1;                ///< computed
    int number_tiles_z = 1;                ///< computed
    float angle_degree = 35;               ///< camera pitch
    float max_x_ = 0;                      ///< scene width in world units (computed)
    float max_z_ = 0;                      ///< scene depth on the ground in world units (computed)

  private:
    float distance_offset_ = 10;

  public:
    float GetPixelsPerMeter() const { return pixels_per_meter_; }
    void SetPixelsPerMeter(float ppm) { pixels_per_meter_ = ppm; }
    float GetDistanceOffset() const { return distance_offset_; }
    void SetDistanceOffset(float d) { distance_offset_ = d; }

    /// World size of one tile: u = 256 / pixels_per_meter_.
    float TileWorldSize() const { return kTileSourcePixels / pixels_per_meter_; }
    /// Stretch along z: k = 1 / sin(angle).
    float GroundStretch() const;
    /// "<name_>/Tiles/<row>_<column>.<image_format_>".
    std::string TileName(int row, int column) const;

    /// Builds the tiles and sets up the camera.
    void Build();

  protected:
    void Awake() override { Build(); }
};
