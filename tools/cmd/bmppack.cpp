// Packs BMP files into a ".GD" bitmap pack.
#include "lib/bmppack_writer.h"
#include "lib/command.h"

static void Body(std::vector<std::string>& args) {
    const bool hi = kt::TakeFlag(args, "16");
    if (args.size() < 2) throw kt::UsageError("an output file and at least one picture are needed");
    kt::BmpPackDesc pack;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto [name, file] = kt::SplitNamedFile(args[i]);
        pack.entries.push_back({name, kt::LoadBmpPicture(file), hi ? 16 : 24});
    }
    kt::WriteOrThrow(args[0], kt::MakeBmpPack(pack));
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "[--16] OUT.GD [NAME=]FILE.bmp ...", Body);
}
