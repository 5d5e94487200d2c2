// Builds the item database Object.QEL from a description (see lib/itemdb_text.h).
#include "lib/command.h"
#include "lib/itemdb_text.h"

static void Body(std::vector<std::string>& args) {
    if (args.size() != 2) throw kt::UsageError("a description and an output file are needed");
    kt::WriteOrThrow(args[1], kt::MakeItemDb(kt::ItemDbFromDesc(kt::LoadDescFile(args[0]))));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "ITEMS.txt OUT.QEL", Body); }
