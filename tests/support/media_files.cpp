/*
 * Turns a MediaSpec into a sound or video file through the kt encoders, and reads back a graph's
 * playing position. Both writers share Tone for their sound, refuse a spec that does not suit them
 * before encoding, and flush the path cache once the encoder returns.
 */
#include "support/media_files.h"

#include <stdexcept>

#include "lib/media_writer.h"
#include "platform/files.h"

namespace testsupport {

namespace {

kt::PcmAudio Tone(const MediaSpec& clip) {
    if (clip.toneMs <= 0) return {};
    return kt::SynthTune({kt::Note{double(clip.toneHz), clip.toneMs / 1000.0, 0.4}});
}

}  // namespace

bool WriteMp3(const std::string& path, const MediaSpec& clip) {
    if (!clip.frames.empty() || clip.toneMs <= 0) return false;
    try {
        bool ok = kt::WriteMp3(path, Tone(clip));
        plat::FlushPathCache();
        return ok;
    } catch (const std::runtime_error&) {
        // Only a runtime_error becomes false; other exceptions reach the test.
        return false;
    }
}

bool WriteMovie(const std::string& path, const MediaSpec& clip) {
    if (clip.frames.empty()) return false;
    kt::VideoDesc movie;
    movie.width = clip.width;
    movie.height = clip.height;
    movie.fps = clip.fps;
    // Each byte cast keeps the low 8 bits, so 0x336699 gives 0x33, 0x66, 0x99.
    for (std::uint32_t c : clip.frames)
        movie.frames.emplace_back(clip.width, clip.height,
                                  kt::Rgb{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    movie.audio = Tone(clip);
    try {
        bool ok = kt::WriteVideo(path, movie);
        plat::FlushPathCache();
        return ok;
    } catch (const std::runtime_error&) {
        return false;
    }
}

LONGLONG PlayedMs(IGraphBuilder* graph) {
    IMediaSeeking* ms = nullptr;
    if (!graph || FAILED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&ms)))) return -1;
    LONGLONG pos = -1;
    ms->GetCurrentPosition(&pos);
    ms->Release();
    // Positions count 100 ns units by default: 25,000,000 is 2500 ms.
    return pos / 10000;
}

}  // namespace testsupport
