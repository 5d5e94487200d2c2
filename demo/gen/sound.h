// The demo's sounds, synthesised: short effects as 16-bit PCM and the title tune.
#pragma once

#include <string>
#include <vector>

#include "lib/media_writer.h"
#include "lib/soundpack_writer.h"

namespace demo {

// The sound-effect pack: the menu click and the characters' emotion sounds, under the
// names the game plays them by.
kt::SoundPackDesc EffectPack();

// The looping ambient sounds of the maps: "birds" and "wind".
kt::SoundPackDesc AmbientPack();

// One blow's sound per attack animation, named "SoundEffect\\GfcSound\\<name>.wav".
std::vector<kt::SoundPackEntry> BattleSounds(const std::vector<std::string>& animations);

// The title tune: a melody over harp arpeggios, a pad and a bass, about 40 seconds.
// `seconds` > 0 cuts it shorter (tests).
kt::PcmAudio TitleTune(double seconds = 0);
// The maps' music: a light village tune and a wide one for the open field.
kt::PcmAudio VillageTune(double seconds = 0);
kt::PcmAudio FieldTune(double seconds = 0);
kt::PcmAudio WorldMapTune(double seconds = 0);
// The battles' two themes, one chosen at random for each battle.
kt::PcmAudio CombatTune(double seconds = 0);
kt::PcmAudio CombatTune2(double seconds = 0);

}  // namespace demo
