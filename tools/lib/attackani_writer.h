// The battle animation index "AttackAni.GD": for each animation of the pack
// "FightFxAni.GD", the frame on which its blow lands.
//
//   kt::AttackAniDesc index;
//   index.entries = {{"GFC000", 3}, {"gfc070", 5}};
//   kt::Bytes bytes = kt::MakeAttackAni(index, kt::AniFrameCounts(kt::MakeAniPack(anis)));
//
// Layout written (little-endian):
//   0    64   "战斗攻击动画包" (GBK), NUL-padded
//   64   4    version 1001
//   68   4    entry count
//   72   132 * count entries: name[128] (NUL-terminated), int32 hit frame (0-based)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/desc_text.h"

namespace kt {

inline constexpr std::size_t kAttackAniHeaderSize = 72;
inline constexpr std::size_t kAttackAniEntrySize = 132;

struct AttackAniEntry {
    std::string name;       // at most 127 bytes; unique without regard to case
    std::int32_t hitFrame;  // a frame of the animation
};

struct AttackAniDesc {
    std::vector<AttackAniEntry> entries;
};

// One section per animation, "[NAME]" with "hit=FRAME".
AttackAniDesc AttackAniFromDesc(const std::vector<DescSection>& sections);

// Frame count of every animation of an animation pack's bytes, by name folded to upper
// case (the game matches names without regard to case). Throws on a file that is not an
// animation pack.
std::map<std::string, int> AniFrameCounts(const Bytes& aniPack);

// Refuses a name over 127 bytes, a name given twice (ignoring case), a name the pack lacks
// and a hit frame outside its animation's frames.
Bytes MakeAttackAni(const AttackAniDesc& index, const std::map<std::string, int>& frameCounts);
bool WriteAttackAni(const std::string& hostPath, const AttackAniDesc& index,
                    const std::map<std::string, int>& frameCounts);

}  // namespace kt
