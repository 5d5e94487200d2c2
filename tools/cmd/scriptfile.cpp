// Turns a UTF-8 script source into the game's GBK script file, plain or (with
// --scramble) the scrambled variant. Every line is kept, comments and labels included.
#include "lib/command.h"
#include "lib/desc_text.h"
#include "lib/script_writer.h"

static void Body(std::vector<std::string>& args) {
    const bool scramble = kt::TakeFlag(args, "scramble");
    const bool lf = kt::TakeFlag(args, "lf");
    std::string key;
    const bool hasKey = kt::TakeOption(args, "key", key);
    if (args.size() != 2) throw kt::UsageError("an input and an output file are needed");
    kt::Bytes src;
    if (!kt::ReadFile(args[0], src)) throw std::runtime_error("cannot read " + args[0]);

    kt::ScriptDesc scr;
    scr.crlf = !lf;
    if (hasKey) scr.key = kt::ParseByte(key, "--key");
    std::string text(src.begin(), src.end());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::size_t pos = 0;
    while (!text.empty() && pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        scr.lines.push_back(kt::ToGbkText(line, args[0] + " line " + std::to_string(scr.lines.size() + 1)));
        pos = eol + 1;
    }
    kt::WriteOrThrow(args[1], scramble ? kt::MakeScrambledScript(scr) : kt::MakeScript(scr));
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv, "[--scramble [--key N]] [--lf] IN.txt OUT.scr", Body);
}
