// mksoundpack OUT.GD ROOT WAVE...
//
// Builds a sound pack from WAVE files. Each entry is named by its file's path relative to
// ROOT with backslashes (as the game asks for it, e.g. "soundeffect\combatsound\selected.WAV").
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "lib/desc_text.h"
#include "lib/soundpack_writer.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: mksoundpack OUT.GD ROOT WAVE...\n");
        return 2;
    }
    namespace fs = std::filesystem;
    kt::SoundPackDesc pack;
    const fs::path root = fs::absolute(argv[2]);
    for (int i = 3; i < argc; ++i) {
        kt::Bytes file;
        kt::WaveDesc wave;
        std::string why;
        if (!kt::ReadFile(argv[i], file) || !kt::ParseWave(file, wave, &why)) {
            std::fprintf(stderr, "mksoundpack: %s: %s\n", argv[i], why.empty() ? "cannot read" : why.c_str());
            return 1;
        }
        std::string name = fs::absolute(argv[i]).lexically_relative(root).generic_string();
        if (name.empty() || name.rfind("..", 0) == 0) {
            std::fprintf(stderr, "mksoundpack: %s is not below %s\n", argv[i], argv[2]);
            return 1;
        }
        for (char& c : name)
            if (c == '/') c = '\\';
        try {
            pack.entries.push_back({kt::ToGbkText(name, "entry name"), wave.format, std::move(wave.samples)});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "mksoundpack: %s\n", e.what());
            return 1;
        }
    }
    try {
        if (!kt::WriteSoundPack(argv[1], pack)) {
            std::perror(argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mksoundpack: %s\n", e.what());
        return 1;
    }
    return 0;
}
