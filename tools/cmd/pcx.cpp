// Codes a BMP file as a single PCX file (true colour, or 256 colours with --palette).
#include "lib/command.h"
#include "lib/pcx_writer.h"

static void Body(std::vector<std::string>& args) {
    const bool palette = kt::TakeFlag(args, "palette");
    if (args.size() != 2) throw kt::UsageError("an input and an output file are needed");
    kt::WriteOrThrow(args[1], kt::MakePcx(kt::LoadBmpPicture(args[0]), palette));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "[--palette] IN.bmp OUT.pcx", Body); }
