// Stores BMP files in a bitmap bag ("BmpBag2.0"), 16-bit with both copies by default.
#include "lib/bmpbag_writer.h"
#include "lib/command.h"

static void Body(std::vector<std::string>& args) {
    const bool trueColour = kt::TakeFlag(args, "24");
    if (args.size() < 2) throw kt::UsageError("an output file and at least one picture are needed");
    kt::BmpBagDesc bag;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto [name, file] = kt::SplitNamedFile(args[i]);
        bag.pictures.push_back({name, kt::LoadBmpPicture(file), trueColour ? 24 : 16});
    }
    kt::WriteOrThrow(args[0], kt::MakeBmpBag(bag));
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "[--24] OUT [NAME=]FILE.bmp ...", Body);
}
