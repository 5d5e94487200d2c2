/*
 * Reads models and particle systems from parsed text sections into the descriptions that the M3D
 * writer serialises. Each reader first finds its head section, because the frame count there is
 * needed for the rest, then converts the part or system sections in file order. Syntax and number
 * counts are checked here, while limits such as face indices against the vertex count, or one
 * matrix per frame, are left to the writer.
 */
#include "lib/m3d_text.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace kt {

namespace {

std::vector<float> Floats(const std::string& text, const std::string& what) {
    std::vector<float> out;
    for (const std::string& word : SplitList(text)) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        // An empty word needs its own test, because strtod would stop at once on the terminating
        // NUL and look successful. The test on end catches trailing characters as in "1.5x", and
        // the 1e30 bound keeps the value within float's range before the cast.
        if (word.empty() || *end != 0 || !std::isfinite(v) || std::fabs(v) > 1e30)
            throw std::invalid_argument(what + ": " + word + " is not a number");
        out.push_back(float(v));
    }
    return out;
}

// The numbers are parsed before they are counted, so a malformed word is reported ahead of a wrong
// count.
std::vector<float> Exactly(const std::string& text, std::size_t n, const std::string& what) {
    std::vector<float> v = Floats(text, what);
    if (v.size() != n) throw std::invalid_argument(what + ": " + std::to_string(n) + " numbers are needed");
    return v;
}

// Reads sixteen entries without checking the size; the caller gets its vector from Exactly with n
// = 16.
Matrix ToMatrix(const std::vector<float>& v) {
    Matrix m{};
    for (int i = 0; i < 16; ++i) m[size_t(i)] = v[size_t(i)];
    return m;
}

M3DPart PartFrom(const DescSection& s, std::uint32_t frames) {
    s.OnlyKeys({"name", "vertex", "slot", "face", "matrix", "frame"});
    const std::string where = s.Where();
    M3DPart part;
    part.name = s.Get("name");
    // All vertices are collected before any frame is read, so frame lines can be measured against
    // the final vertex count wherever they stand in the section.
    for (const std::string& v : s.All("vertex")) {
        std::vector<float> f = Floats(v, where + " vertex");
        if (f.size() != 8 && f.size() != 9) throw std::invalid_argument(where + " vertex: 8 or 9 numbers are needed");
        // The colour sits between the normal and u v in the structure but comes last in the text,
        // so it starts as 0xFFFFFFFF and is replaced only when a ninth number is given.
        M3DVertex vertex{f[0], f[1], f[2], f[3], f[4], f[5], 0xFFFFFFFF, f[6], f[7]};
        if (f.size() == 9) vertex.diffuse = std::uint32_t(f[8]);
        part.vertices.push_back(vertex);
    }
    // Slots and faces in the order they stand: walk the keys.
    for (const auto& [key, value] : s.keys) {
        if (key == "slot") {
            const std::vector<std::string> words = SplitList(value);
            if (words.empty() || words.size() > 3) throw std::invalid_argument(where + " slot: a picture, a key and mip levels");
            M3DSlot slot;
            slot.picture = words[0] == "-" ? "" : words[0];
            // A key or mip count left out keeps the default of M3DSlot.
            if (words.size() > 1) slot.key = std::uint32_t(ParseInt(words[1], where + " slot key"));
            if (words.size() > 2) slot.mips = std::uint32_t(ParseInt(words[2], where + " slot mip levels"));
            part.slots.push_back(slot);
        } else if (key == "face") {
            // A face joins the latest slot, and back() on an empty vector would be undefined.
            if (part.slots.empty()) throw std::invalid_argument(where + " face before any slot");
            const std::vector<std::string> words = SplitList(value);
            if (words.size() != 3) throw std::invalid_argument(where + " face: three vertex indices");
            std::array<std::uint16_t, 3> face{};
            for (int i = 0; i < 3; ++i) {
                const std::int64_t index = ParseInt(words[size_t(i)], where + " face");
                // The range is tested on the 64-bit value, since narrowing first would turn 65536
                // into a valid-looking 0.
                if (index < 0 || index > 65535) throw std::invalid_argument(where + " face index out of range");
                face[size_t(i)] = std::uint16_t(index);
            }
            part.slots.back().faces.push_back(face);
        }
    }
    for (const std::string& m : s.All("matrix")) part.matrices.push_back(ToMatrix(Exactly(m, 16, where + " matrix")));
    // With frames=2 and no matrix line the part gets two identities, which meets the writer's rule
    // of one matrix per frame.
    if (part.matrices.empty()) part.matrices.assign(frames, Identity());
    for (const std::string& f : s.All("frame")) {
        const std::vector<float> p = Exactly(f, part.vertices.size() * 3, where + " frame");
        // Starting from a copy of the base vertices carries over normals, colours and u v; only
        // positions change. With three vertices a line holds nine numbers, and vertex 1 takes p[3]
        // to p[5].
        std::vector<M3DVertex> frame = part.vertices;
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i].x = p[3 * i], frame[i].y = p[3 * i + 1], frame[i].z = p[3 * i + 2];
        part.frameVertices.push_back(std::move(frame));
    }
    return part;
}

// Returns the first section of that name, as a reference into the caller's vector, so the vector
// must outlive it.
const DescSection& Head(const std::vector<DescSection>& sections, const char* name) {
    for (const DescSection& s : sections)
        if (s.name == name) return s;
    throw std::invalid_argument(std::string("no [") + name + "] section");
}

}  // namespace

M3DModelDesc M3DModelFromDesc(const std::vector<DescSection>& sections) {
    const DescSection& head = Head(sections, "Model");
    head.OnlyKeys({"frames"});
    M3DModelDesc m;
    const std::int64_t frames = head.GetInt("frames", 1);
    // Checked before narrowing to 32 bits, with the same limits as the writer.
    if (frames < 1 || frames > 65535) throw std::invalid_argument(head.Where() + " frames out of range");
    m.frames = std::uint32_t(frames);
    for (const DescSection& s : sections)
        if (s.name == "Part") m.parts.push_back(PartFrom(s, m.frames));
    return m;
}

M3DParticleDesc M3DParticleFromDesc(const std::vector<DescSection>& sections) {
    const DescSection& head = Head(sections, "Particles");
    head.OnlyKeys({"frames", "alpha", "textured", "kind"});
    M3DParticleDesc d;
    const std::int64_t frames = head.GetInt("frames", 1);
    if (frames < 1 || frames > 65535) throw std::invalid_argument(head.Where() + " frames out of range");
    d.frames = std::uint32_t(frames);
    d.alpha = head.GetInt("alpha", 1) != 0;
    d.textured = head.GetInt("textured", 1) != 0;
    d.kind = std::uint32_t(head.GetInt("kind", 0));
    for (const DescSection& s : sections) {
        if (s.name != "System") continue;
        s.OnlyKeys({"name", "texture", "key", "cells", "half", "fade", "capacity", "frame"});
        const std::string where = s.Where();
        M3DParticleSystem sys;
        sys.name = s.Get("name");
        sys.texture = s.Get("texture");
        // The Has tests here and below leave the defaults of M3DParticleSystem in place when a key
        // is absent.
        if (s.Has("key")) sys.key = std::uint32_t(s.GetInt("key", 0));
        if (s.Has("cells")) {
            const std::vector<float> c = Exactly(s.Get("cells"), 3, where + " cells");
            sys.columns = std::uint32_t(c[0]);
            sys.cells = std::uint32_t(c[1]);
            sys.cellSize = c[2];
        }
        if (s.Has("half")) {
            const std::vector<float> h = Exactly(s.Get("half"), 2, where + " half");
            sys.halfWidth = h[0];
            sys.halfHeight = h[1];
        }
        sys.fade = s.GetInt("fade", 1) != 0;
        sys.capacity = std::uint32_t(s.GetInt("capacity", 1));
        for (const std::string& f : s.All("frame")) {
            const std::vector<float> v = Floats(f, where + " frame");
            // Each particle takes four numbers: "1 2 3 0.5, 4 5 6 1" gives two positions with
            // fades 0.5 and 1. A line that yields no numbers passes as a frame without particles.
            if (v.size() % 4 != 0) throw std::invalid_argument(where + " frame: x y z fade per particle");
            M3DParticleFrame frame;
            for (std::size_t i = 0; i < v.size(); i += 4) {
                frame.positions.push_back({v[i], v[i + 1], v[i + 2]});
                frame.fades.push_back(v[i + 3]);
            }
            sys.frames.push_back(std::move(frame));
        }
        d.systems.push_back(std::move(sys));
    }
    return d;
}

}  // namespace kt
