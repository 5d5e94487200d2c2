#include "support/media_files.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "lib/media_writer.h"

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
        return kt::WriteMp3(path, Tone(spec));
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
        return kt::WriteVideo(path, movie);
    } catch (const std::runtime_error&) {
        return false;
    }
}

MediaTempDir::MediaTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelmedia-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) m_path = made;
}

MediaTempDir::~MediaTempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

}  // namespace testsupport
