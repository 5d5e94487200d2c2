// Model files (.m3d) and particle files (.m3p) of the 3D engine, built field by field as
// zelib/3d/m3dfile.h lays them out. A description the reader would refuse (a name longer
// than 63 bytes, counts out of range, a face index past the vertices, frames of the wrong
// number) is refused with std::invalid_argument naming the problem.
//
//   kt::M3DModelDesc m;
//   m.frames = 1;
//   auto& p = m.parts.emplace_back();
//   p.name = "Body";
//   p.vertices = {...};
//   p.slots.push_back({"Checker", kt::kNoKey, 2, {{0, 1, 2}}});
//   p.matrices = {kt::Identity()};
//   kt::WriteFile("data/3D/Crate.m3d", kt::MakeM3DModel(m));
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace kt {

inline constexpr std::uint32_t kNoKey = 0xFFFFFFFF;

using Matrix = std::array<float, 16>;  // row by row, row vectors
Matrix Identity();

struct M3DVertex {
    float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = -1;
    std::uint32_t diffuse = 0xFFFFFFFF;
    float u = 0, v = 0;
};

struct M3DSlot {
    std::string picture;  // "" for a slot without a texture
    std::uint32_t key = kNoKey;
    std::uint32_t mips = 0;
    std::vector<std::array<std::uint16_t, 3>> faces;
};

struct M3DPart {
    std::string name;
    std::vector<M3DVertex> vertices;
    std::vector<M3DSlot> slots;
    std::vector<Matrix> matrices;  // one a frame
    // Deformable: one vertex list a frame, and the positions picking uses.
    std::vector<std::vector<M3DVertex>> frameVertices;
    std::vector<std::array<float, 3>> pickPositions;
    std::array<float, 24> box{};  // 8 corners; all zero: made from the vertices
};

struct M3DModelDesc {
    std::uint32_t frames = 1;
    std::vector<M3DPart> parts;
    std::array<float, 24> box{};  // all zero: made from every part's box
};

Bytes MakeM3DModel(const M3DModelDesc& desc);

struct M3DParticleFrame {
    std::vector<std::array<float, 3>> positions;
    std::vector<float> fades;  // as many as positions
};

struct M3DParticleSystem {
    std::string name, texture;
    std::uint32_t key = kNoKey;
    std::uint32_t columns = 1, cells = 1;
    float cellSize = 1.f;
    bool fade = true;
    float halfWidth = 1.f, halfHeight = 1.f;
    Matrix place = Identity();
    std::uint32_t capacity = 1;
    std::vector<M3DParticleFrame> frames;  // one a frame of the object
};

struct M3DParticleDesc {
    std::uint32_t frames = 1;
    bool alpha = true, textured = true;
    std::uint32_t kind = 0;
    std::vector<M3DParticleSystem> systems;
};

Bytes MakeM3DParticle(const M3DParticleDesc& desc);

// The box of a list of points: corners in the order the box views draw them.
std::array<float, 24> BoxOf(const std::vector<std::array<float, 3>>& points);

}  // namespace kt
