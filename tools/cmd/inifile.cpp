// Turns a UTF-8 INI source into the game's GBK INI file, or into its scrambled ".gd"
// twin with --twin. Sections and keys keep their order; lines starting with "#" and
// blank lines of the source are dropped.
#include "lib/command.h"
#include "lib/desc_text.h"
#include "lib/ini_writer.h"

static void Body(std::vector<std::string>& args) {
    const bool twin = kt::TakeFlag(args, "twin");
    const bool crlf = kt::TakeFlag(args, "crlf");
    if (args.size() != 2) throw kt::UsageError("an input and an output file are needed");
    kt::IniDoc ini;
    ini.crlf = crlf;
    for (const kt::DescSection& s : kt::LoadDescFile(args[0])) ini.sections.push_back({s.name, s.keys});
    kt::WriteOrThrow(args[1], twin ? kt::MakeIniTwin(ini) : kt::MakeIni(ini));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "[--twin] [--crlf] IN.txt OUT", Body); }
