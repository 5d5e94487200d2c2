/*
 * Turns character descriptions into fixed-size binary records behind a short header. The order of
 * the writes is the layout, so adding, dropping or moving one shifts the offsets after it. The
 * whole file is built in memory first, so a refused description throws before anything is written
 * to disk.
 */
#include "lib/hmn_writer.h"

#include <stdexcept>

namespace kt {

Bytes MakeRoleRecord(const RoleDesc& r) {
    if (r.items.size() > 128) throw std::invalid_argument("character " + std::to_string(r.id) + ": at most 128 items");
    Bytes out;
    out.reserve(kRoleRecordSize);
    ByteSink s(out);
    for (std::int32_t v : r.word0to8) s.I32(v);
    s.I32(r.id);
    s.FixedText(r.name, 128, "character name");
    s.I32(r.turnOrder);
    s.FixedText(r.talk, 128, "talk command");
    s.U8(r.byte276);
    s.Zeros(3);
    for (std::int32_t v : {r.hp, r.maxHp, r.mp, r.maxMp, r.attack, r.defence}) s.I32(v);
    for (std::int32_t v : r.battle) s.I32(v);
    for (std::int32_t v : r.equip) s.I32(v);
    // All 128 slots are written, with zeros past the end of the list: two items still take 128 *
    // 12 = 1536 bytes, which keeps the next word at 336 + 1536 = 1872.
    for (std::size_t i = 0; i < 128; ++i) {
        const RoleItemDesc item = i < r.items.size() ? r.items[i] : RoleItemDesc{};
        s.I32(item.id);
        s.I32(item.count);
        s.I32(item.percent);
    }
    s.I32(r.word1872);
    s.Zeros(40);
    s.FixedText(r.aniPack, 128, "animation pack");
    // The direction varies fastest: action 2, direction 1 lands at 2044 + (2 * 4 + 1) * 64 = 2620.
    for (const auto& action : r.aniNames)
        for (const std::string& name : action) s.FixedText(name, 64, "animation name");
    s.Zeros(48);
    for (std::int32_t v : {r.rage, r.maxRage, r.altForm, r.money}) s.I32(v);
    s.FixedText(r.attackAni, 64, "attack animation");
    s.FixedText(r.enemyPic, 128, "enemy picture");
    return out;
}

Bytes MakeHmnFile(const HmnDesc& file) {
    Bytes out;
    ByteSink s(out);
    s.U32(0);
    s.FixedText("Kelvarin人物文件", 64, "magic");
    s.I32(static_cast<std::int32_t>(file.roles.size()));
    for (const RoleDesc& r : file.roles) s.Raw(MakeRoleRecord(r));
    return out;
}

bool WriteHmnFile(const std::string& hostPath, const HmnDesc& file) { return WriteFile(hostPath, MakeHmnFile(file)); }

}  // namespace kt
