/*
 * Turns description sections into a list of animation names with hit frames and writes it as a
 * binary index, checked against the frame counts read from an animation pack's bytes.
 * AttackAniFromDesc only parses; duplicates and frame ranges are tested in MakeAttackAni, which
 * needs the map from AniFrameCounts. Both sides of that lookup pass names through Folded, so they
 * match whatever their case.
 */
#include "lib/attackani_writer.h"

#include <set>
#include <stdexcept>

#include "lib/anipack_writer.h"

namespace kt {

namespace {

// Changes only the bytes a to z, so "gfc070" gives "GFC070". The result serves as a lookup key;
// the index stores the name as it was given.
std::string Folded(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

std::int32_t Le32(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
                                     std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24);
}

}  // namespace

AttackAniDesc AttackAniFromDesc(const std::vector<DescSection>& sections) {
    AttackAniDesc index;
    for (const DescSection& s : sections) {
        if (s.name.empty()) continue;
        s.OnlyKeys({"hit"});
        if (!s.Has("hit")) throw std::invalid_argument(s.Where() + " needs hit=FRAME");
        index.entries.push_back({s.name, ParseInt32(s.Get("hit"), s.Where())});
    }
    return index;
}

std::map<std::string, int> AniFrameCounts(const Bytes& aniPack) {
    static const char kMagic[] = "Advance Bitmap Animation Package";
    if (aniPack.size() < kAniPackHeaderSize || std::string(aniPack.begin(), aniPack.begin() + 32) != kMagic)
        throw std::invalid_argument("not an animation pack");
    const std::int32_t count = Le32(aniPack, 132);
    // Dividing the space after the header, rather than multiplying the count, cannot overflow. A
    // partial record does not count: room for two and a half records admits a count of 2 but not
    // 3.
    if (count < 0 || (aniPack.size() - kAniPackHeaderSize) / kAniRecordSize < std::size_t(count))
        throw std::invalid_argument("animation pack shorter than its record count");
    std::map<std::string, int> counts;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = kAniPackHeaderSize + kAniRecordSize * std::size_t(i);
        std::string name(reinterpret_cast<const char*>(&aniPack[at]), 128);
        // A name that fills all 128 bytes without a NUL is cut to 127, the longest MakeAttackAni
        // can store.
        name.resize(name.find('\0') == std::string::npos ? 127 : name.find('\0'));
        // emplace keeps the first record when two names fold to the same key.
        counts.emplace(Folded(name), Le32(aniPack, at + 128));
    }
    return counts;
}

Bytes MakeAttackAni(const AttackAniDesc& index, const std::map<std::string, int>& frameCounts) {
    Bytes out;
    ByteSink s(out);
    s.FixedText("战斗攻击动画包", 64, "magic");
    s.I32(1001);
    s.I32(static_cast<std::int32_t>(index.entries.size()));
    std::set<std::string> seen;
    for (const AttackAniEntry& e : index.entries) {
        const std::string what = "attack animation \"" + e.name + "\"";
        if (e.name.empty()) throw std::invalid_argument("attack animation without a name");
        const std::string key = Folded(e.name);
        if (!seen.insert(key).second) throw std::invalid_argument(what + " given twice");
        const auto found = frameCounts.find(key);
        if (found == frameCounts.end()) throw std::invalid_argument(what + " is not in the animation pack");
        // An animation of 5 frames takes hit frames 0 to 4; one of 0 frames takes none.
        if (e.hitFrame < 0 || e.hitFrame >= found->second)
            throw std::invalid_argument(what + ": hit frame " + std::to_string(e.hitFrame) + " outside its " +
                                        std::to_string(found->second) + " frames");
        s.FixedText(e.name, 128, what.c_str());
        s.I32(e.hitFrame);
    }
    return out;
}

bool WriteAttackAni(const std::string& hostPath, const AttackAniDesc& index,
                    const std::map<std::string, int>& frameCounts) {
    return WriteFile(hostPath, MakeAttackAni(index, frameCounts));
}

}  // namespace kt
