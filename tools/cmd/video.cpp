// Encodes BMP frames (all of one size) as an MPEG video, with an optional tune:
//   video --fps 25 --tune "C5:0.5 E5:0.5" OUT.mpg f0.bmp f1.bmp ...
#include "lib/command.h"
#include "lib/desc_text.h"
#include "lib/media_writer.h"

static void Body(std::vector<std::string>& args) {
    std::string fps = "25", tune;
    kt::TakeOption(args, "fps", fps);
    const bool withTune = kt::TakeOption(args, "tune", tune);
    if (args.size() < 2) throw kt::UsageError("an output file and at least one frame are needed");
    kt::VideoDesc v;
    v.fps = static_cast<int>(kt::ParseInt(fps, "--fps"));
    for (std::size_t i = 1; i < args.size(); ++i) v.frames.push_back(kt::LoadBmpPicture(args[i]));
    v.width = v.frames[0].width;
    v.height = v.frames[0].height;
    if (withTune) {
        std::vector<kt::Note> notes;
        for (const std::string& n : kt::SplitList(tune)) notes.push_back(kt::ParseNote(n));
        v.audio = kt::SynthTune(notes);
    }
    kt::WriteOrThrow(args[0], kt::EncodeVideo(v));
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "[--fps N] [--tune \"NOTE:SECONDS ...\"] OUT.mpg FRAME.bmp ...", Body);
}
