// Rewrites a BMP file as the game's loaders read it: 24-bit bottom-up, or 16-bit 555.
#include "lib/bmp_file.h"
#include "lib/command.h"

static void Body(std::vector<std::string>& args) {
    const bool hi = kt::TakeFlag(args, "16");
    if (args.size() != 2) throw kt::UsageError("an input and an output file are needed");
    kt::WriteOrThrow(args[1], kt::MakeBmp(kt::LoadBmpPicture(args[0]), hi ? 16 : 24));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "[--16] IN.bmp OUT.bmp", Body); }
