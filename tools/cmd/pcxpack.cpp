// Codes BMP files as PCX pictures into an image packer.
#include "lib/command.h"
#include "lib/pcx_writer.h"

static void Body(std::vector<std::string>& args) {
    const bool palette = kt::TakeFlag(args, "palette");
    if (args.size() < 2) throw kt::UsageError("an output file and at least one picture are needed");
    kt::PcxPackerDesc packer;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto [name, file] = kt::SplitNamedFile(args[i]);
        packer.pictures.push_back({name, kt::LoadBmpPicture(file), palette});
    }
    kt::WriteOrThrow(args[0], kt::MakePcxPacker(packer));
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "[--palette] OUT [NAME=]FILE.bmp ...", Body);
}
