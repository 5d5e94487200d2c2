// Builds a model file (.m3d) or a particle file (.m3p) from a description (see
// lib/m3d_text.h): a [Model] description makes a model, a [Particles] one a particle file.
#include "lib/command.h"
#include "lib/m3d_text.h"

static void Body(std::vector<std::string>& args) {
    if (args.size() != 2) throw kt::UsageError("a description and an output file are needed");
    const auto desc = kt::LoadDescFile(args[0]);
    bool particles = false;
    for (const kt::DescSection& s : desc) particles = particles || s.name == "Particles";
    kt::WriteOrThrow(args[1], particles ? kt::MakeM3DParticle(kt::M3DParticleFromDesc(desc))
                                        : kt::MakeM3DModel(kt::M3DModelFromDesc(desc)));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "DESC.txt OUT.m3d|OUT.m3p", Body); }
