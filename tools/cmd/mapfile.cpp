// Builds a map file from a description (see lib/map_text.h).
#include "lib/command.h"
#include "lib/map_text.h"

static void Body(std::vector<std::string>& args) {
    if (args.size() != 2) throw kt::UsageError("a description and an output file are needed");
    kt::WriteOrThrow(args[1], kt::MakeMapFile(kt::MapFromDesc(kt::LoadDescFile(args[0]))));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "MAP.txt OUT.map", Body); }
