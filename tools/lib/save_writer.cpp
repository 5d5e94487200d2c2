/*
 * Lays out a saved game as one run of bytes with no padding between fields. MakeSaveFile checks
 * the list lengths, then writes each field in file order; unused flag and item slots are filled
 * with zeros, so those tables keep their size, while members and quests take only the room they
 * need. SaveMemberFromHmn prepares a member beforehand by copying records out of a character
 * file's bytes.
 */
#include "lib/save_writer.h"

#include <cstring>
#include <stdexcept>

namespace kt {

namespace {

constexpr std::size_t kRecordSize = 9980;
constexpr std::size_t kHmnFirstRecord = 72;
constexpr std::size_t kRecordIdOffset = 12;
constexpr std::size_t kRecordAltFormOffset = 9780;

// Writes exactly size bytes or throws, so the fields after it cannot shift. Empty data stands for
// a zeroed record.
void Fixed(ByteSink& out, const Bytes& data, std::size_t size, const char* what) {
    if (data.empty()) {
        out.Zeros(size);
        return;
    }
    if (data.size() != size) throw std::invalid_argument(std::string(what) + " must be " + std::to_string(size) + " bytes");
    out.Raw(data);
}

// Joins four bytes, lowest first, whatever the host's byte order; the caller must make sure that
// at + 3 lies inside the data.
std::int32_t ReadI32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// The record with the id; empty when none.
Bytes FindRecord(const Bytes& hmn, std::int32_t id) {
    // Steps over whole records only, so a shorter piece at the end is ignored. The first record
    // with a matching id wins.
    for (std::size_t at = kHmnFirstRecord; at + kRecordSize <= hmn.size(); at += kRecordSize)
        if (ReadI32(hmn, at + kRecordIdOffset) == id)
            return Bytes(hmn.begin() + static_cast<std::ptrdiff_t>(at), hmn.begin() + static_cast<std::ptrdiff_t>(at + kRecordSize));
    return {};
}

}  // namespace

Bytes MakeSaveFile(const SaveDesc& s) {
    if (s.flags.size() > 128) throw std::invalid_argument("at most 128 flags");
    if (s.members.size() > 5) throw std::invalid_argument("at most 5 members");
    if (s.items.size() > 1000) throw std::invalid_argument("at most 1000 items");
    if (s.quests.size() > 255) throw std::invalid_argument("at most 255 quests");
    Bytes bytes;
    ByteSink out(bytes);
    out.FixedText(s.banner, 64, "banner");
    out.FixedText(s.notice, 128, "notice");
    out.I32(s.version);
    for (std::uint16_t t : s.time) out.U16(t);
    out.U8(s.randomByte);
    out.FixedText(s.mapFile, 260, "map file");
    // All 128 slots of 68 bytes are written, used or not, which keeps the world points at 9177.
    for (std::size_t i = 0; i < 128; ++i) {
        if (i < s.flags.size()) {
            out.FixedText(s.flags[i].first, 64, "flag name");
            out.I32(s.flags[i].second);
        } else {
            out.Zeros(68);
        }
    }
    for (std::int32_t p : s.worldPoints) out.I32(p);
    for (const auto& [x, y] : s.roleCells) {
        out.I32(x);
        out.I32(y);
    }
    out.I32(static_cast<std::int32_t>(s.members.size()));
    for (std::int32_t v : s.values) out.I32(v);
    out.I32(s.money);
    for (const SaveMemberDesc& m : s.members) {
        out.I32(m.id);
        Fixed(out, m.record, kRecordSize, "a member's record");
        Fixed(out, m.form, kRecordSize, "a form's record");
        for (std::size_t k = 0; k < 4; ++k) {
            Fixed(out, m.equip[k], kSaveItemSize, "an equipment item");
            out.I32(m.equipValues[k].first);
            out.I32(m.equipValues[k].second);
        }
    }
    out.Zeros(kSaveItemSize);  // the inventory's scratch record
    for (std::size_t i = 0; i < 1000; ++i) {
        if (i < s.items.size())
            Fixed(out, s.items[i], kSaveItemSize, "an item record");
        else
            out.Zeros(kSaveItemSize);
    }
    // Any negative itemCount means the length of the list; another value is stored as given,
    // without changing the 1,000 slots above.
    out.I32(s.itemCount >= 0 ? s.itemCount : static_cast<std::int32_t>(s.items.size()));
    out.I32(static_cast<std::int32_t>(s.quests.size()));
    for (const auto& [id, state] : s.quests) {
        out.I32(id);
        out.I32(state);
    }
    return bytes;
}

SaveMemberDesc SaveMemberFromHmn(const Bytes& hmn, std::int32_t id) {
    SaveMemberDesc m;
    m.id = id;
    m.record = FindRecord(hmn, id);
    if (m.record.empty()) throw std::invalid_argument("the character file has no record " + std::to_string(id));
    const std::int32_t form = ReadI32(m.record, kRecordAltFormOffset);
    // An id of zero or less means no other form. If the id is not found, form stays empty as well,
    // and MakeSaveFile then writes zeros for it.
    if (form > 0) m.form = FindRecord(hmn, form);
    return m;
}

}  // namespace kt
