/*
 * Packs named sounds into a file of three chunks. MakeSoundPack fills the format, index and data
 * bodies in one pass over the entries, then writes them in the order the caller asks for, each
 * behind its id, size, count and record size.
 */
#include "lib/soundpack_writer.h"

#include <stdexcept>

namespace kt {

namespace {

// Keeps the body size, count and record size of a chunk together with its body.
struct Chunk {
    Bytes body;
    std::uint32_t count = 0;
    std::uint32_t recordSize = 0;
};

}  // namespace

Bytes MakeSoundPack(const SoundPackDesc& pack) {
    Chunk formats{{}, 0, kSoundFormatRecordSize};
    Chunk index{{}, 0, kSoundIndexRecordSize};
    Chunk data;
    // Points into pack.entries, which stays unchanged during the call.
    std::vector<const WaveFormat*> distinct;
    ByteSink fs(formats.body), is(index.body), ds(data.body);
    for (const SoundPackEntry& e : pack.entries) {
        if (!e.format.extra.empty()) throw std::invalid_argument("pack formats have no extra bytes: " + e.name);
        // The zero test comes first, so the remainder is never taken by zero.
        if (e.format.blockAlign == 0 || e.samples.size() % e.format.blockAlign != 0)
            throw std::invalid_argument("samples are not whole frames: " + e.name);
        // Ends at the matching format or at the next free number: formats A, B, A give 0, 1, 0.
        std::uint32_t formatNo = 0;
        while (formatNo < distinct.size() && !(*distinct[formatNo] == e.format)) ++formatNo;
        if (formatNo == distinct.size()) {
            distinct.push_back(&e.format);
            PutFormatRecord(fs, e.format);
        }
        // Taken before the samples are appended, so it is where they start within the data body,
        // wherever that chunk lands.
        is.U32(std::uint32_t(data.body.size()));
        is.U32(std::uint32_t(e.samples.size()));
        is.U32(formatNo);
        is.FixedText(e.name, kSoundNameSize, "sound entry name");
        ds.Raw(e.samples);
    }
    formats.count = std::uint32_t(distinct.size());
    index.count = std::uint32_t(pack.entries.size());

    Bytes out;
    ByteSink s(out);
    // Eight bytes take in the literal's closing NUL.
    s.Raw("SNDPACK", 8);  // nothing reads the header
    for (const std::string& id : pack.chunkOrder) {
        const Chunk* c = id == "FOMT" ? &formats : id == "INDE" ? &index : id == "DATA" ? &data : nullptr;
        if (!c) throw std::invalid_argument("unknown sound pack chunk " + id);
        s.Raw(id.data(), 4);
        s.U32(std::uint32_t(c->body.size()));
        s.U32(c->count);
        s.U32(c->recordSize);
        s.Raw(c->body);
    }
    return out;
}

bool WriteSoundPack(const std::string& hostPath, const SoundPackDesc& pack) {
    return WriteFile(hostPath, MakeSoundPack(pack));
}

}  // namespace kt
