// Builds a saved game's main file from a character file and a few values:
//   savefile QEL.hmn MAP OUT [--member ID]... [--cell X,Y]... [--flag NAME=VALUE]... [--money N]
// Members are taken from the character file in the order given, their cells in the same
// order. The slot's alias table and food table are made by `eventfile` and `foodtable`.
#include <cstdlib>

#include "lib/command.h"
#include "lib/save_writer.h"

static void Body(std::vector<std::string>& args) {
    std::vector<std::string> members, cells, flags;
    std::string value, money;
    while (kt::TakeOption(args, "member", value)) members.push_back(value);
    while (kt::TakeOption(args, "cell", value)) cells.push_back(value);
    while (kt::TakeOption(args, "flag", value)) flags.push_back(value);
    kt::TakeOption(args, "money", money);
    if (args.size() != 3) throw kt::UsageError("a character file, a map name and an output file are needed");
    kt::Bytes hmn;
    if (!kt::ReadFile(args[0], hmn)) throw std::invalid_argument("cannot read " + args[0]);
    kt::SaveDesc save;
    save.mapFile = args[1];
    for (const std::string& m : members) save.members.push_back(kt::SaveMemberFromHmn(hmn, std::atoi(m.c_str())));
    for (std::size_t i = 0; i < cells.size() && i < 5; ++i) {
        const std::size_t comma = cells[i].find(',');
        if (comma == std::string::npos) throw kt::UsageError("--cell takes X,Y");
        save.roleCells[i] = {std::atoi(cells[i].c_str()), std::atoi(cells[i].c_str() + comma + 1)};
    }
    for (const std::string& f : flags) {
        const std::size_t eq = f.find('=');
        if (eq == std::string::npos) throw kt::UsageError("--flag takes NAME=VALUE");
        save.flags.push_back({f.substr(0, eq), std::atoi(f.c_str() + eq + 1)});
    }
    if (!money.empty()) save.money = std::atoi(money.c_str());
    kt::WriteOrThrow(args[2], kt::MakeSaveFile(save));
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "QEL.hmn MAP OUT [--member ID]... [--cell X,Y]... [--flag NAME=VALUE]... [--money N]", Body);
}
