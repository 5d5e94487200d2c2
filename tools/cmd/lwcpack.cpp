// Builds a 256-colour pack ("LWCFILE") from a list file: a count on the first line, then
// that many 8-bit BMP file names (paths as the game names them, relative to the current
// folder). The messages of a refused build go to stderr.
#include "lib/command.h"
#include "pak/bmppack.h"
#include "platform/host.h"

static void Body(std::vector<std::string>& args) {
    if (args.size() != 2) throw kt::UsageError("a pack name and a list file are needed");
    plat::SelectHost(plat::HostKind::Headless);
    CLwcPackage pack(args[0].c_str());
    if (!pack.Package(args[1].c_str())) throw std::runtime_error("the pack was not built (see the messages above)");
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "PACK.LWC LIST.TXT", Body); }
