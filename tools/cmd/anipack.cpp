// Builds an animation pack from a description file, and optionally the bitmap pack that
// holds the frames.
//
//   [PressStart]
//   fps=8
//   colorkey=0,255,0
//   pack=Programm.GD          # the pack the game opens for the frames (empty: .bmp files)
//   prefix=PressStart         # frame i is "<prefix><i>.bmp"
//   frame=press0.bmp 12 4     # picture file, hot spot x y, draw mode (default 0)
//   frame=press1.bmp 12 4 128
#include "lib/anipack_writer.h"
#include "lib/command.h"
#include "lib/desc_text.h"

static void Body(std::vector<std::string>& args) {
    if (args.size() != 2 && args.size() != 3)
        throw kt::UsageError("a description, the animation pack and optionally the frame pack are needed");
    kt::AniPackDesc anis;
    for (const kt::DescSection& s : kt::LoadDescFile(args[0])) {
        if (s.name.empty()) continue;
        const std::string where = "[" + s.name + "]";
        kt::AnimationDesc ani;
        ani.name = s.name;
        ani.framesPerSecond = static_cast<std::int32_t>(s.GetInt("fps", 10));
        const auto key = kt::SplitList(s.Get("colorkey", "0,255,0"));
        if (key.size() != 3) throw std::invalid_argument(where + " colorkey must be r,g,b");
        ani.colorKey = {kt::ParseByte(key[0], where), kt::ParseByte(key[1], where), kt::ParseByte(key[2], where)};
        ani.bitmapPack = s.Get("pack");
        ani.framePrefix = s.Get("prefix", s.name);
        for (const std::string& frame : s.All("frame")) {
            const auto parts = kt::SplitList(frame);
            if (parts.empty() || parts.size() > 4) throw std::invalid_argument(where + " frame=FILE [x y [mode]]");
            kt::AniFrame f;
            f.picture = kt::LoadBmpPicture(parts[0]);
            if (parts.size() >= 3) {
                f.hotX = static_cast<std::int32_t>(kt::ParseInt(parts[1], where));
                f.hotY = static_cast<std::int32_t>(kt::ParseInt(parts[2], where));
            }
            if (parts.size() == 4) f.drawMode = static_cast<std::int32_t>(kt::ParseInt(parts[3], where));
            ani.frames.push_back(f);
        }
        anis.animations.push_back(ani);
    }
    kt::WriteOrThrow(args[1], kt::MakeAniPack(anis));
    if (args.size() == 3) {
        kt::BmpPackDesc frames;
        for (const kt::AnimationDesc& ani : anis.animations) kt::AddFramePictures(frames, ani);
        kt::WriteOrThrow(args[2], kt::MakeBmpPack(frames));
    }
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "DESC.txt OUT_ANI.GD [OUT_FRAMES.GD]", Body);
}
