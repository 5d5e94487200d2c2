// m3dview [--headless] [--frames N] [--shot F.bmp] [--scene 3D\Demo.ini]: the 3D viewer in
// the data folder it is started in (see lib/m3dview_app.h). --headless runs without a
// window on the test host (then --frames is needed); --shot writes the last shown picture;
// --scene plays a scene INI instead of the quad.
#include <cstdlib>
#include <string>

#include "lib/command.h"
#include "lib/m3dview_app.h"
#include "platform/headless.h"
#include "platform/host.h"

static void Body(std::vector<std::string>& args) {
    kt::M3DViewOptions opt;
    const bool headless = kt::TakeFlag(args, "headless");
    std::string frames;
    if (kt::TakeOption(args, "frames", frames)) {
        char* end = nullptr;
        const long n = std::strtol(frames.c_str(), &end, 10);
        if (frames.empty() || *end != 0 || n < 1 || n > 1000000) throw kt::UsageError("--frames takes a count from 1");
        opt.frames = static_cast<int>(n);
    }
    kt::TakeOption(args, "shot", opt.shot);
    kt::TakeOption(args, "scene", opt.scene);
    if (!args.empty()) throw kt::UsageError("unknown argument " + args[0]);
    if (headless && opt.frames == 0) throw kt::UsageError("--headless needs --frames");
    plat::SelectHost(headless ? plat::HostKind::Headless : plat::HostKind::Sdl);
    if (kt::RunM3DView(opt) == 0) return;
    if (!headless) throw std::runtime_error("the viewer could not run (see its message)");
    // Without a window nobody saw the boxes that say why: their texts are the message.
    std::string why;
    for (const auto& box : plat::headless::MessageBoxes()) why += "\n" + box.text;
    throw std::runtime_error("the viewer could not run:" + (why.empty() ? std::string(" no message") : why));
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "[--headless] [--frames N] [--shot F.bmp] [--scene F.ini]", Body);
}
