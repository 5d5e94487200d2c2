// Builds the battle script file Pictures\CombatScript.ini from a description (see
// lib/combatscript_text.h).
#include "lib/combatscript_text.h"
#include "lib/command.h"

static void Body(std::vector<std::string>& args) {
    if (args.size() != 2) throw kt::UsageError("a description and an output file are needed");
    kt::WriteOrThrow(args[1], kt::MakeCombatScript(kt::CombatScriptFromDesc(kt::LoadDescFile(args[0]))));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "COMBATSCRIPT.desc OUT.ini", Body); }
