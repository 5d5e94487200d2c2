/*
 * Packs named pictures into one file image: header, entry table with scrambled names, then
 * BMP-style pixel rows. All rows are built before the table is written, because each entry's
 * offset is the sum of the row sizes before it.
 */
#include "lib/bmppack_writer.h"

#include <cstring>
#include <stdexcept>

#include "lib/bmp_file.h"
#include "core/cbmppak.h"

namespace kt {

void ScrambleBmpPackName(std::uint8_t field[256]) {
    // XOR with the same key byte undoes itself, so a second call restores the name. The cast keeps
    // the low byte of the sum.
    for (std::uint32_t k = 0; k < 256; ++k) field[k] ^= static_cast<std::uint8_t>(k + CBmpPak::kNameKey);
}

Bytes MakeBmpPack(const BmpPackDesc& pack) {
    const std::size_t count = pack.entries.size();
    if (count > 0x7FFFFFFF / kBmpPackEntrySize) throw std::invalid_argument("too many pictures in a bitmap pack");
    const std::size_t base = kBmpPackHeaderSize + count * kBmpPackEntrySize;

    std::vector<Bytes> rows;
    rows.reserve(count);
    for (const BmpPackEntry& e : pack.entries) {
        CheckFits(e.name, 256, "bitmap pack picture name");
        // BmpPixelRows also refuses an invalid picture or a depth other than 16 or 24.
        rows.push_back(BmpPixelRows(e.picture, e.bpp));
    }

    Bytes file;
    ByteSink s(file);
    s.FixedText("BmpPackage", 20, "magic");
    s.Zeros(64);
    s.I32(static_cast<std::int32_t>(count));
    s.I32(static_cast<std::int32_t>(base));

    std::size_t offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const BmpPackEntry& e = pack.entries[i];
        std::uint8_t name[256] = {};
        // CheckFits has limited the name to 255 bytes, so at least one zero remains; the zeros are
        // scrambled along with the text.
        std::memcpy(name, e.name.data(), e.name.size());
        ScrambleBmpPackName(name);
        s.Raw(name, sizeof name);
        s.I32(e.picture.width);
        s.I32(e.picture.height);
        s.I32(e.bpp);
        if (base + offset > 0x7FFFFFFF) throw std::invalid_argument("bitmap pack larger than 2 GiB");
        // The offset counts from the data base, so the first picture has 0, though the limit above
        // applies to the position in the file.
        s.I32(static_cast<std::int32_t>(offset));
        s.I32(0);
        offset += rows[i].size();
    }
    for (const Bytes& r : rows) s.Raw(r);
    return file;
}

bool WriteBmpPack(const std::string& hostPath, const BmpPackDesc& pack) {
    return WriteFile(hostPath, MakeBmpPack(pack));
}

}  // namespace kt
