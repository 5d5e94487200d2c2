// Small music and video files for the tests of the media graph, the movie stream and the
// media player, made with the data builders' encoders (tools/lib/media_writer.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dshow.h"

namespace testsupport {

struct MediaSpec {
    // Sound: a sine tone of this length (0: no sound track).
    int toneMs = 0;
    int toneHz = 440;
    // Picture: one frame per colour (0xRRGGBB), each filling the whole frame.
    std::vector<std::uint32_t> frames;
    int width = 64;
    int height = 48;
    int fps = 25;
};

// An MP3 file (sound only; clip.frames must be empty). False when the encoder fails.
// Both writers make the new file visible to the path resolver at once.
bool WriteMp3(const std::string& path, const MediaSpec& clip);

// An MPEG video with, when clip.toneMs > 0, a sound track.
bool WriteMovie(const std::string& path, const MediaSpec& clip);

// How far into its file the graph has played, in milliseconds; -1 without a graph.
LONGLONG PlayedMs(IGraphBuilder* graph);

}  // namespace testsupport
