/*
 * Turns pictures into run-length coded PCX data, as a single file or as many pictures behind one
 * directory. EncodePcxLines checks the picture and codes its lines; MakePcxPackerPicture and
 * MakePcx each write their own header, then pass lines and palette to PutLinesAndKind, whose
 * ending tells the two kinds apart. The headers must give the same bytes per line that the lines
 * were coded with, so all take it from BytesPerLine. A picture that does not qualify throws before
 * anything is written to disk.
 */
#include "lib/pcx_writer.h"

#include <map>
#include <stdexcept>

namespace kt {

namespace {

// A width of 5 gives 6, while 4 stays 4.
std::size_t BytesPerLine(const Picture& pic) { return (static_cast<std::size_t>(pic.width) + 1) & ~std::size_t{1}; }

// One plane of one scan line, `values` holding bytes-per-line bytes.
void EncodePlane(ByteSink& s, const std::vector<std::uint8_t>& values) {
    std::size_t i = 0;
    while (i < values.size()) {
        const std::uint8_t v = values[i];
        std::size_t run = 1;
        while (i + run < values.size() && run < 63 && values[i + run] == v) ++run;
        // A lone byte of 0xC0 or more would be read as a count, so it is written as a run of one.
        // Seventy bytes of 0x10 become 0xFF 0x10 0xC7 0x10, since a run stops at 63.
        if (run > 1 || v >= 0xC0) s.U8(static_cast<std::uint8_t>(0xC0 | run));
        s.U8(v);
        i += run;
    }
}

void CheckPcxPicture(const Picture& pic) {
    CheckPicture(pic, "PCX picture");
    // A width of 65535 would round up to 65536 bytes per line, which the 16-bit field cannot hold.
    if (pic.width > 0xFFFE) throw std::invalid_argument("PCX picture wider than 65534 pixels");
}

void PutPaletteBlock(ByteSink& s, const std::vector<Rgb>& palette) {
    s.U8(0x0C);
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        s.U8(c.r);
        s.U8(c.g);
        s.U8(c.b);
    }
}

// Appends the coded lines and what tells the picture's kind: the palette block, or for a
// true-colour picture whatever padding keeps it from looking like it has one.
void PutLinesAndKind(Bytes& out, const Bytes& lines, bool palette, const std::vector<Rgb>& colours) {
    // Each padding zero moves the tested position one byte on, so the loop at the end repeats for
    // as long as another 0x0C lands there.
    ByteSink s(out);
    s.Raw(lines);
    if (palette) {
        PutPaletteBlock(s, colours);
        return;
    }
    while (out.size() >= kPcxPaletteBlockSize && out[out.size() - kPcxPaletteBlockSize] == 0x0C) s.U8(0);
}

}  // namespace

Bytes EncodePcxLines(const Picture& pic, bool palette, std::vector<Rgb>* paletteOut) {
    CheckPcxPicture(pic);
    const std::size_t bpl = BytesPerLine(pic);
    Bytes out;
    ByteSink s(out);
    // The loops below fill only the first width bytes, so the pad byte of an odd width keeps this
    // zero.
    std::vector<std::uint8_t> plane(bpl, 0);
    if (palette) {
        auto key = [](Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; };
        std::map<int, std::uint8_t> index;
        std::vector<Rgb> colours;
        for (const Rgb& c : pic.pixels) {
            if (index.count(key(c))) continue;
            // Tested before the insert: the 256th colour gets index 255 and a 257th throws, so an
            // index always fits its byte.
            if (colours.size() == 256) throw std::invalid_argument("256-colour PCX picture with more than 256 colours");
            index[key(c)] = static_cast<std::uint8_t>(colours.size());
            colours.push_back(c);
        }
        for (int y = 0; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x) plane[x] = index[key(pic.At(x, y))];
            EncodePlane(s, plane);
        }
        if (paletteOut) *paletteOut = colours;
    } else {
        for (int y = 0; y < pic.height; ++y)
            for (int channel = 0; channel < 3; ++channel) {
                for (int x = 0; x < pic.width; ++x) {
                    const Rgb c = pic.At(x, y);
                    plane[x] = channel == 0 ? c.r : channel == 1 ? c.g : c.b;
                }
                EncodePlane(s, plane);
            }
        if (paletteOut) paletteOut->clear();
    }
    return out;
}

Bytes MakePcxPackerPicture(const Picture& pic, bool palette) {
    std::vector<Rgb> colours;
    const Bytes lines = EncodePcxLines(pic, palette, &colours);
    Bytes out;
    ByteSink s(out);
    s.U16(static_cast<std::uint16_t>(pic.width));
    s.U16(static_cast<std::uint16_t>(pic.height));
    s.U16(static_cast<std::uint16_t>(BytesPerLine(pic)));
    PutLinesAndKind(out, lines, palette, colours);
    return out;
}

// Encodes every picture first, because the directory holds their sizes and comes before the data.
Bytes MakePcxPacker(const PcxPackerDesc& packer) {
    std::vector<Bytes> data;
    for (const PcxPicture& p : packer.pictures) {
        CheckFits(p.name, 256, "PCX packer picture name");
        data.push_back(MakePcxPackerPicture(p.picture, p.palette));
    }
    Bytes out;
    ByteSink s(out);
    s.U8(0x27);
    s.Zeros(3);
    s.I32(static_cast<std::int32_t>(packer.pictures.size()));
    std::size_t offset = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (offset + data[i].size() > 0x7FFFFFFF) throw std::invalid_argument("PCX packer larger than 2 GiB");
        s.I32(0);
        s.FixedText(packer.pictures[i].name, 256, "PCX packer picture name");
        // Pictures of 1000 and 500 bytes get offsets 0 and 1000.
        s.I32(static_cast<std::int32_t>(offset));
        s.I32(static_cast<std::int32_t>(data[i].size()));
        s.Zeros(128);
        offset += data[i].size();
    }
    for (const Bytes& d : data) s.Raw(d);
    // Only an empty packer is this short: its 8 bytes gain 120 zeros, while a single entry already
    // passes 128.
    if (out.size() < kPcxHeaderSize) s.Zeros(kPcxHeaderSize - out.size());
    return out;
}

bool WritePcxPacker(const std::string& hostPath, const PcxPackerDesc& packer) {
    return WriteFile(hostPath, MakePcxPacker(packer));
}

Bytes MakePcx(const Picture& pic, bool palette) {
    std::vector<Rgb> colours;
    const Bytes lines = EncodePcxLines(pic, palette, &colours);
    Bytes out;
    ByteSink s(out);
    s.U8(10);  // ZSoft
    s.U8(5);   // version 3.0 and later
    s.U8(1);   // run-length coding
    s.U8(8);   // bits per pixel and plane
    s.U16(0);
    s.U16(0);
    // The window's far corner is inclusive, so a width of 160 is stored as 159.
    s.U16(static_cast<std::uint16_t>(pic.width - 1));
    s.U16(static_cast<std::uint16_t>(pic.height - 1));
    s.U16(72);
    s.U16(72);
    s.Zeros(48);  // 16-colour palette, unused
    s.U8(0);
    s.U8(palette ? 1 : 3);
    s.U16(static_cast<std::uint16_t>(BytesPerLine(pic)));
    s.U16(1);  // colour palette
    s.Zeros(kPcxHeaderSize - s.Size());
    PutLinesAndKind(out, lines, palette, colours);
    return out;
}

bool WritePcx(const std::string& hostPath, const Picture& pic, bool palette) {
    return WriteFile(hostPath, MakePcx(pic, palette));
}

}  // namespace kt
