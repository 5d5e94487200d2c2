// Encodes a tune of sine notes as an MP3 file: music OUT.mp3 E5:0.25 G5:0.25 R:0.1 C6:0.5
#include "lib/command.h"
#include "lib/desc_text.h"
#include "lib/media_writer.h"

static void Body(std::vector<std::string>& args) {
    std::string rate = "44100", kbps = "128";
    kt::TakeOption(args, "rate", rate);
    kt::TakeOption(args, "kbps", kbps);
    const bool mono = kt::TakeFlag(args, "mono");
    if (args.size() < 2) throw kt::UsageError("an output file and at least one note are needed");
    std::vector<kt::Note> notes;
    for (std::size_t i = 1; i < args.size(); ++i) notes.push_back(kt::ParseNote(args[i]));
    const kt::PcmAudio tune = kt::SynthTune(notes, static_cast<int>(kt::ParseInt(rate, "--rate")), mono ? 1 : 2);
    kt::WriteOrThrow(args[0], kt::EncodeMp3(tune, static_cast<int>(kt::ParseInt(kbps, "--kbps"))));
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "[--rate HZ] [--kbps N] [--mono] OUT.mp3 NOTE:SECONDS ...", Body);
}
