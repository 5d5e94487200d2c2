/*
 * Runs a command's body and turns whatever it throws into a message and an exit code. The body
 * receives the arguments as a list and takes its flags and options out of it, so what remains is
 * positional or unknown. The file helpers throw instead of returning false, which lets a body
 * leave error handling to RunCommand.
 */
#include "lib/command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/bmp_file.h"
#include "lib/desc_text.h"
#include "platform/files.h"

namespace kt {

int RunCommand(int argc, char** argv, const char* usage, CommandBody body) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const char* name = argc > 0 ? argv[0] : "command";
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    // Looked for before the body runs, so --help anywhere among the arguments wins over the rest.
    if (TakeFlag(args, "help")) {
        std::printf("usage: %s %s\n", name, usage);
        return 0;
    }
    // UsageError is itself a std::exception, so its handler must stay first or wrong arguments
    // would end with code 1 and no usage text.
    try {
        body(args);
        return 0;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\nusage: %s %s\n", name, e.what(), name, usage);
        return 2;
    } catch (const std::exception& e) {
        // Refusals quote description text, which is held as GBK.
        const std::string text = plat::GbkToUtf8(e.what());
        std::fprintf(stderr, "%s: %s\n", name, text.c_str());
        return 1;
    }
}

bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
    const auto it = std::find(args.begin(), args.end(), "--" + name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value) {
    const auto it = std::find(args.begin(), args.end(), "--" + name);
    if (it == args.end()) return false;
    if (it + 1 == args.end()) throw UsageError("--" + name + " needs a value");
    // Copied before the erase, which invalidates the iterator. The next word is taken whatever it
    // looks like, even "--other".
    value = *(it + 1);
    args.erase(it, it + 2);
    return true;
}

void WriteOrThrow(const std::string& hostPath, const Bytes& data) {
    if (!WriteFile(hostPath, data)) throw std::runtime_error("cannot write " + hostPath);
}

Picture LoadBmpPicture(const std::string& hostPath) {
    Bytes data;
    if (!ReadFile(hostPath, data)) throw std::runtime_error("cannot read " + hostPath);
    Picture pic;
    std::string error;
    if (!DecodeBmp(data, pic, error)) throw std::runtime_error(hostPath + ": " + error);
    return pic;
}

std::pair<std::string, std::string> SplitNamedFile(const std::string& arg) {
    // The first "=" splits, so "a=b=c" gives name "a" and file "b=c".
    const auto eq = arg.find('=');
    const std::string name = eq == std::string::npos ? arg : arg.substr(0, eq);
    const std::string file = eq == std::string::npos ? arg : arg.substr(eq + 1);
    return {ToGbkText(name, "name"), file};
}

}  // namespace kt
