/*
 * Serialises model and particle descriptions into two binary formats, checking limits and matching
 * counts along the way. Both build the result in memory and throw on the first violation, so a
 * caller gets a complete buffer or none. Counts are written ahead of the data they describe, so
 * the checks that tie list sizes together are what keep a reader in step with the bytes.
 */
#include "lib/m3d_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kt {

namespace {

// Copies the bit pattern instead of converting the value: 1.0f is stored as 0x3F800000, not as 1.
void F32(ByteSink& s, float f) {
    if (!std::isfinite(f)) throw std::invalid_argument("a number is not finite");
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    s.U32(bits);
}

void Floats(ByteSink& s, const float* f, int n) {
    for (int i = 0; i < n; ++i) F32(s, f[i]);
}

// Takes 36 bytes: six floats, the colour as an integer, then u and v.
void Vertex(ByteSink& s, const M3DVertex& v) {
    const float f[6] = {v.x, v.y, v.z, v.nx, v.ny, v.nz};
    Floats(s, f, 6);
    s.U32(v.diffuse);
    F32(s, v.u);
    F32(s, v.v);
}

// Both ends are allowed, so a low of 0 leaves only the upper limit in force.
void Limit(std::size_t n, std::size_t low, std::size_t high, const std::string& what) {
    if (n < low || n > high) throw std::invalid_argument(what + " out of range");
}

// An all-zero box stands for "not given" and makes the model writer compute one.
bool AllZero(const std::array<float, 24>& box) {
    return std::all_of(box.begin(), box.end(), [](float f) { return f == 0.f; });
}

}  // namespace

Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The first point seeds both extremes, so the origin is not drawn into the box; without points it
// stays all zeros. Points (1,2,3) and (4,0,5) give lo (1,0,3) and hi (4,2,5), so corner 1 is
// (4,2,5) and corner 2 is (4,2,3).
std::array<float, 24> BoxOf(const std::vector<std::array<float, 3>>& points) {
    std::array<float, 3> lo{0, 0, 0}, hi{0, 0, 0};
    for (std::size_t i = 0; i < points.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = i == 0 ? points[i][k] : std::min(lo[k], points[i][k]);
            hi[k] = i == 0 ? points[i][k] : std::max(hi[k], points[i][k]);
        }
    // Corner bits (x, y, z) so that the strip 0 4 5 7 0 3 6 1 2 3 and the list 4-6, 5-1, 7-2
    // walk the twelve edges.
    const int corners[8][3] = {{0, 0, 0}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 0, 0}};
    std::array<float, 24> box{};
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 3; ++k) box[3 * c + k] = corners[c][k] ? hi[k] : lo[k];
    return box;
}

Bytes MakeM3DModel(const M3DModelDesc& d) {
    Limit(d.parts.size(), 1, 256, "sub-model count");
    Limit(d.frames, 1, 65535, "frame count");
    Bytes out;
    ByteSink s(out);
    s.Raw("M3DMODEL", 8);
    s.U32(1);
    s.U32(std::uint32_t(d.parts.size()));
    s.U32(d.frames);
    std::vector<std::array<float, 3>> all;
    std::vector<std::array<float, 24>> boxes;
    // A separate first pass, because the box around the whole model is written ahead of the parts
    // and depends on all of their boxes.
    for (const M3DPart& p : d.parts) {
        std::vector<std::array<float, 3>> points;
        for (const M3DVertex& v : p.vertices) points.push_back({v.x, v.y, v.z});
        boxes.push_back(AllZero(p.box) ? BoxOf(points) : p.box);
        // The model box is built from the part boxes' corners rather than from vertices, so it
        // also encloses boxes supplied by the caller.
        for (int c = 0; c < 8; ++c) all.push_back({boxes.back()[3 * c], boxes.back()[3 * c + 1], boxes.back()[3 * c + 2]});
    }
    const std::array<float, 24> box = AllZero(d.box) ? BoxOf(all) : d.box;
    Floats(s, box.data(), 24);
    for (std::size_t i = 0; i < d.parts.size(); ++i) {
        const M3DPart& p = d.parts[i];
        const std::string what = "sub-model " + p.name;
        s.FixedText(p.name, 64, "sub-model name");
        // At most 65535 vertices means the highest index is 65534, which fits the 16-bit face
        // indices.
        Limit(p.vertices.size(), 1, 65535, what + " vertex count");
        s.U32(std::uint32_t(p.vertices.size()));
        for (const M3DVertex& v : p.vertices) Vertex(s, v);
        Limit(p.slots.size(), 0, 64, what + " slot count");
        s.U32(std::uint32_t(p.slots.size()));
        for (const M3DSlot& slot : p.slots) {
            s.FixedText(slot.picture, 64, "slot picture");
            s.U32(slot.key);
            Limit(slot.mips, 0, 8, what + " mip levels");
            s.U32(slot.mips);
            Limit(slot.faces.size(), 0, 1000000, what + " face count");
            s.U32(std::uint32_t(slot.faces.size()));
            for (const auto& f : slot.faces)
                for (std::uint16_t index : f) {
                    // Checked against this part's own vertices, as indices start from 0 in each
                    // part.
                    if (index >= p.vertices.size()) throw std::invalid_argument(what + " face index past the vertices");
                    s.U16(index);
                }
        }
        const bool deformable = !p.frameVertices.empty();
        s.U32(deformable ? 1 : 0);
        // Deformable parts need their matrices too: these are written for both kinds, ahead of any
        // vertex lists.
        if (p.matrices.size() != d.frames) throw std::invalid_argument(what + " needs one matrix a frame");
        for (const Matrix& m : p.matrices) Floats(s, m.data(), 16);
        if (deformable) {
            if (p.frameVertices.size() != d.frames) throw std::invalid_argument(what + " needs one vertex list a frame");
            for (const auto& frame : p.frameVertices) {
                if (frame.size() != p.vertices.size()) throw std::invalid_argument(what + " frame vertices differ in number");
                for (const M3DVertex& v : frame) Vertex(s, v);
            }
            // Pick positions are optional, but a partial list is refused because the loop below
            // indexes it by vertex.
            if (!p.pickPositions.empty() && p.pickPositions.size() != p.vertices.size())
                throw std::invalid_argument(what + " pick positions differ in number");
            for (std::size_t v = 0; v < p.vertices.size(); ++v) {
                // Frame 0 exists here: the frame count is at least 1 and the number of lists was
                // matched to it above. Its positions stand in when no pick positions are given.
                const M3DVertex& first = p.frameVertices[0][v];
                const std::array<float, 3> at = p.pickPositions.empty() ? std::array<float, 3>{first.x, first.y, first.z} : p.pickPositions[v];
                Floats(s, at.data(), 3);
            }
        }
        // The box from the first pass, at the same index as the part.
        Floats(s, boxes[i].data(), 24);
    }
    return out;
}

// The system and frame counts go into the header once; each system must then bring exactly that
// many frame lists, empty ones included.
Bytes MakeM3DParticle(const M3DParticleDesc& d) {
    Limit(d.systems.size(), 1, 64, "system count");
    Limit(d.frames, 1, 65535, "frame count");
    Bytes out;
    ByteSink s(out);
    s.Raw("M3DPARTS", 8);
    s.U32(1);
    s.U32(std::uint32_t(d.systems.size()));
    s.U32(d.frames);
    s.U32(d.alpha ? 1 : 0);
    s.U32(d.textured ? 1 : 0);
    s.U32(d.kind);
    for (const M3DParticleSystem& p : d.systems) {
        const std::string what = "system " + p.name;
        s.FixedText(p.name, 64, "system name");
        s.FixedText(p.texture, 64, "system texture");
        s.U32(p.key);
        Limit(p.columns, 1, 256, what + " cell columns");
        s.U32(p.columns);
        Limit(p.cells, 1, 65536, what + " cells");
        s.U32(p.cells);
        F32(s, p.cellSize);
        s.U32(p.fade ? 1 : 0);
        F32(s, p.halfWidth);
        F32(s, p.halfHeight);
        Floats(s, p.place.data(), 16);
        Limit(p.capacity, 1, 16384, what + " capacity");
        s.U32(p.capacity);
        if (p.frames.size() != d.frames) throw std::invalid_argument(what + " needs one frame list a frame");
        for (const M3DParticleFrame& f : p.frames) {
            // One count is written for both lists, so they must be equally long.
            if (f.fades.size() != f.positions.size()) throw std::invalid_argument(what + " fades differ from positions");
            if (f.positions.size() > p.capacity) throw std::invalid_argument(what + " frame over capacity");
            s.U32(std::uint32_t(f.positions.size()));
            // All positions come first and then all fades, unlike the text form, which interleaves
            // them. Three particles take 4 + 36 + 12 = 52 bytes with the count.
            for (const auto& pos : f.positions) Floats(s, pos.data(), 3);
            for (float fade : f.fades) F32(s, fade);
        }
    }
    return out;
}

}  // namespace kt
