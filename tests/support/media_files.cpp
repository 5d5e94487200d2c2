#include "support/media_files.h"

#include <stdexcept>

#include "lib/media_writer.h"
#include "platform/files.h"

namespace testsupport {

namespace {

kt::PcmAudio Tone(const MediaSpec& spec) {
    if (spec.toneMs <= 0) return {};
    return kt::SynthTune({kt::Note{double(spec.toneHz), spec.toneMs / 1000.0, 0.4}});
}

}  // namespace

bool WriteMp3(const std::string& path, const MediaSpec& spec) {
    if (!spec.frames.empty() || spec.toneMs <= 0) return false;
    try {
        bool ok = kt::WriteMp3(path, Tone(spec));
        plat::FlushPathCache();
        return ok;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool WriteMovie(const std::string& path, const MediaSpec& spec) {
    if (spec.frames.empty()) return false;
    kt::VideoDesc movie;
    movie.width = spec.width;
    movie.height = spec.height;
    movie.fps = spec.fps;
    for (std::uint32_t c : spec.frames)
        movie.frames.emplace_back(spec.width, spec.height,
                                  kt::Rgb{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    movie.audio = Tone(spec);
    try {
        bool ok = kt::WriteVideo(path, movie);
        plat::FlushPathCache();
        return ok;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace testsupport
