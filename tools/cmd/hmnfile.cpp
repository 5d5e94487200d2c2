// Builds the character file QEL.hmn from a description (see lib/hmn_text.h).
#include "lib/command.h"
#include "lib/hmn_text.h"

static void Body(std::vector<std::string>& args) {
    if (args.size() != 2) throw kt::UsageError("a description and an output file are needed");
    kt::WriteOrThrow(args[1], kt::MakeHmnFile(kt::HmnFromDesc(kt::LoadDescFile(args[0]))));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "CHARACTERS.txt OUT.hmn", Body); }
