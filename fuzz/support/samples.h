// Good files of every format a fuzz target reads, made with the data builders: the seed
// command writes them as the targets' starting corpora, and targets that check an object
// stays whole after a refused file load one of them first.
#pragma once

#include <vector>

#include "lib/bytes.h"

namespace fuzz {

struct TargetSamples {
    const char* name;  // the target's name without "fuzz_"
    std::vector<kt::Bytes> samples;
};

// Every target's samples. Needs the headless host and a scratch current directory (the
// 256-colour pack is built by the engine's own packer from files).
std::vector<TargetSamples> AllSamples();

kt::Bytes SampleKeyConfig();
// A recording of play with a line of every kind.
kt::Bytes SampleRecording();
// Items 10001 (a sword) and 80001 (rice).
kt::Bytes SampleItemDb();
kt::Bytes SampleFoodTable();
// The main file of a saved game on the sample map with this many members.
kt::Bytes SampleSave(int members);
// A 20 x 15 map whose background is the picture "Small" of kSampleMapPictures.
kt::Bytes SampleMap();
inline constexpr const char* kSampleMapPictures = "Map\\Pic.GD";
kt::Bytes SampleMapPictures();
// The character file with records 1, 2, 3 and 201.
kt::Bytes SampleHmn();
// The frames of the sample animations "Walk" and "Stand", under this name.
inline constexpr const char* kSampleAniPictures = "Ani.GD";
kt::Bytes SampleAniPictures();
// Those animations' pack, under this name.
inline constexpr const char* kSampleAniPack = "Ani\\Role.ani";
kt::Bytes SampleAniPack();
// The battle animation index of those animations: "Walk" hits on frame 1, "Stand" on 2.
kt::Bytes SampleAttackAni();
// The world map's picture bag, holding its name dialog under this name.
inline constexpr const char* kSampleWorldPictures = "Pictures\\bitmap.gd";
inline constexpr const char* kSampleWorldNameDialog = "worldmap\\name.bmp";
kt::Bytes SampleWorldPictures();

}  // namespace fuzz
