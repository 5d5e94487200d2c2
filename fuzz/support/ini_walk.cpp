/*
 * Drives the INI reader through two identical passes, one from the opened file and one after a
 * rewind, checking that texts fit and the cursor stays within the file. A separate helper gathers
 * section names, for readers that are asked for a section by name.
 */
#include "ini_walk.h"

#include <cstdio>
#include <cstring>

#include "fuzz_file.h"
#include "tools/zeinifile.h"

namespace fuzz {

namespace {

void WalkOnce(CIniFile& ini) {
    char section[160];
    char value[64];
    int number;
    float real;
    double wide;
    for (int s = 0; s < 64; ++s) {
        // An empty name takes the next section, whatever it is called; a filled one, as after the
        // loop, asks for that section.
        section[0] = 0;
        if (!ini.ReadSection(section)) break;
        // The buffer has 160 bytes, so a name too long for the 129 that EventNames gives fails
        // here.
        FUZZ_CHECK(std::strlen(section) < 129);
        for (int k = 0; k < 8; ++k) {
            const int before = ini.GetCursor();
            if (!ini.ReadNextLine(value, sizeof value)) break;
            FUZZ_CHECK(std::strlen(value) < sizeof value);
            FUZZ_CHECK(ini.GetCursor() >= before && ini.GetCursor() <= ini.GetLength());
        }
        ini.ReadLine("Count", value, sizeof value);
        ini.ReadInt("Number", &number);
        ini.ReadFloat("Real", &real);
        ini.ReadDouble("Wide", &wide);
        ini.ReadNextInt(&number);
        ini.ReadNextFloat(&real);
        ini.ReadNextDouble(&wide);
        FUZZ_CHECK(ini.GetCursor() >= 0 && ini.GetCursor() <= ini.GetLength());
    }
    std::strcpy(section, "Missing Section");
    ini.ReadSection(section);
    // A size of 1 has room for the terminator alone.
    ini.ReadLine("", value, 1);
}

}  // namespace

void WalkIni(const char* gamePath, size_t size) {
    CIniFile ini;
    if (!ini.OpenFileRead(gamePath)) return;
    FUZZ_CHECK(ini.GetLength() == static_cast<int>(size));
    FUZZ_CHECK(ini.GetBuffer() != nullptr && ini.GetBuffer()[size] == 0);
    WalkOnce(ini);
    ini.Rewind();
    WalkOnce(ini);
    ini.CloseFile();
}

int EventNames(const char* gamePath, char (&names)[4][129]) {
    std::snprintf(names[0], sizeof names[0], "NoSuchEvent");
    int count = 1;
    CIniFile ini;
    if (ini.OpenFileRead(gamePath)) {
        while (count < 4) {
            names[count][0] = 0;
            if (!ini.ReadSection(names[count])) break;
            ++count;
        }
        ini.CloseFile();
    }
    return count;
}

}  // namespace fuzz
