// Builds the event file from a description: one section per event,
//
//   [OpenDoor]
//   id=1
//   hittype=0
//   function=ScriptCmd PlaySound(door.wav)
//   function=RunScriptFile Script\Door.scr
//
// The header sections and the counts are added in the order the game reads them.
#include "lib/command.h"
#include "lib/desc_text.h"
#include "lib/event_writer.h"

static void Body(std::vector<std::string>& args) {
    const bool crlf = kt::TakeFlag(args, "crlf");
    if (args.size() != 2) throw kt::UsageError("a description and an output file are needed");
    kt::EventFileDesc eve;
    eve.crlf = crlf;
    for (const kt::DescSection& s : kt::LoadDescFile(args[0])) {
        if (s.name.empty()) continue;
        eve.events.push_back({s.name, static_cast<std::int32_t>(s.GetInt("id", 0)),
                              static_cast<std::int32_t>(s.GetInt("hittype", 0)), s.All("function")});
    }
    kt::WriteOrThrow(args[1], kt::MakeEventFile(eve));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "[--crlf] DESC.txt OUT.EVE", Body); }
