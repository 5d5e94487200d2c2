// Builds the battle animation index AttackAni.GD from a list of hit frames, checked
// against the animation pack that holds the animations:
//
//   [GFC000]
//   hit=3          # the 0-based frame on which the blow lands
//   [gfc070]
//   hit=5
#include "lib/attackani_writer.h"
#include "lib/command.h"
#include "lib/desc_text.h"

static void Body(std::vector<std::string>& args) {
    if (args.size() != 3) throw kt::UsageError("the hit frames, the animation pack and an output file are needed");
    kt::Bytes pack;
    if (!kt::ReadFile(args[1], pack)) throw std::invalid_argument("cannot read " + args[1]);
    const kt::AttackAniDesc index = kt::AttackAniFromDesc(kt::LoadDescFile(args[0]));
    kt::WriteOrThrow(args[2], kt::MakeAttackAni(index, kt::AniFrameCounts(pack)));
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "HITS.txt FightFxAni.GD OUT_AttackAni.GD", Body);
}
