// Builds a world-map INI file from a description (see lib/worldmap_text.h).
#include "lib/command.h"
#include "lib/worldmap_text.h"

static void Body(std::vector<std::string>& args) {
    if (args.size() != 2) throw kt::UsageError("a description and an output file are needed");
    kt::WriteOrThrow(args[1], kt::MakeWorldMapIni(kt::WorldMapFromDesc(kt::LoadDescFile(args[0]))));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "WORLDMAP.txt OUT.ini", Body); }
