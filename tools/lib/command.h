// The frame every command of tools/cmd runs in: arguments in, a clear message and exit
// code 1 on any refused description or failed write, exit code 2 with the usage text
// on wrong arguments.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/picture.h"

namespace kt {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using CommandBody = void (*)(std::vector<std::string>& args);

int RunCommand(int argc, char** argv, const char* usage, CommandBody body);

// The name is given without its dashes ("member" takes "--member").
// Removes "--name" from args; true when it was there.
bool TakeFlag(std::vector<std::string>& args, const std::string& name);
// Removes "--name VALUE" from args; true (and the value) when it was there.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value);

// Writes the bytes or throws naming the file.
void WriteOrThrow(const std::string& hostPath, const Bytes& data);

// A picture from a BMP file (24-bit or 16-bit), or throws naming the file.
Picture LoadBmpPicture(const std::string& hostPath);

// "NAME=FILE" gives the GBK name NAME (from UTF-8) and FILE; a bare "FILE" names itself.
std::pair<std::string, std::string> SplitNamedFile(const std::string& arg);

}  // namespace kt
