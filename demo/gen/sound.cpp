#include "gen/sound.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "gen/canvas.h"  // Hash01

namespace demo {

namespace {

constexpr int kFxRate = 22050;

// Samples of a mono effect from a function of time (seconds) giving -1..1.
kt::SoundPackEntry Effect(const char* name, double seconds, const std::function<double(double)>& wave) {
    const kt::WaveFormat fmt = kt::PcmFormat(kFxRate, 1, 16);
    kt::Bytes bytes;
    const int n = static_cast<int>(seconds * kFxRate);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kFxRate;
        const double fade = std::min({1.0, t / 0.003, (seconds - t) / 0.01});
        const auto s = static_cast<std::int16_t>(std::lround(std::clamp(wave(t) * fade, -1.0, 1.0) * 30000));
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    return {name, fmt, bytes};
}

double Noise(double t) { return Hash01(static_cast<unsigned>(t * kFxRate)) * 2 - 1; }

}  // namespace

kt::SoundPackDesc EffectPack() {
    kt::SoundPackDesc pack;
    // Menu click: a bright two-partial blip with a fast decay.
    pack.entries.push_back(Effect("soundeffect\\combatsound\\selected.WAV", 0.09, [](double t) {
        const double env = std::exp(-t * 45);
        return env * (0.6 * std::sin(2 * M_PI * 1760 * t) + 0.3 * std::sin(2 * M_PI * 2640 * t));
    }));
    // Flaring up: filtered noise that swells and falls, with a low rumble.
    pack.entries.push_back(Effect("SoundEffect\\情节音效\\冒火.wav", 0.6, [lp = 0.0](double t) mutable {
        lp += (Noise(t) - lp) * (0.08 + 0.25 * std::exp(-t * 6));
        const double env = std::min(1.0, t / 0.08) * std::exp(-t * 4);
        return env * (1.6 * lp + 0.25 * std::sin(2 * M_PI * (90 + 40 * t) * t));
    }));
    // Question: a gliding tone that rises at its end.
    pack.entries.push_back(Effect("SoundEffect\\情节音效\\冒问号.wav", 0.42, [ph = 0.0](double t) mutable {
        const double f = t < 0.18 ? 660 : 660 + (t - 0.18) * 1800;
        ph += 2 * M_PI * f / kFxRate;
        return 0.6 * std::sin(ph) * (t < 0.16 || t > 0.2 ? 1.0 : 0.2);
    }));
    // Stars: a quick sparkling arpeggio.
    pack.entries.push_back(Effect("SoundEffect\\情节音效\\冒星星.wav", 0.7, [](double t) {
        static const double notes[] = {1318.5, 1568, 1975.5, 2637};
        double v = 0;
        for (int k = 0; k < 4; ++k) {
            const double s = t - k * 0.08;
            if (s > 0) v += 0.3 * std::exp(-s * 9) * std::sin(2 * M_PI * notes[k] * s);
        }
        return v;
    }));
    // Exclamation: a sharp rising chirp.
    pack.entries.push_back(Effect("SoundEffect\\情节音效\\冒叹号.wav", 0.25, [ph = 0.0](double t) mutable {
        ph += 2 * M_PI * (700 + 2600 * t) / kFxRate;
        return 0.65 * std::exp(-t * 8) * (std::sin(ph) + 0.3 * std::sin(2 * ph));
    }));
    // Dizzy spiral: a wobbling tone that slides down.
    pack.entries.push_back(Effect("SoundEffect\\情节音效\\冒螺旋.wav", 0.9, [ph = 0.0](double t) mutable {
        ph += 2 * M_PI * (520 - 220 * t + 60 * std::sin(2 * M_PI * 9 * t)) / kFxRate;
        return 0.5 * std::sin(ph) * std::exp(-t * 1.5);
    }));
    return pack;
}

std::vector<kt::SoundPackEntry> BattleSounds(const std::vector<std::string>& animations) {
    std::vector<kt::SoundPackEntry> out;
    unsigned k = 0;
    for (const std::string& name : animations) {
        // Each blow its own pitch: a noise crack over a falling tone.
        const double hz = 180 + 420 * Hash01(1000 + k++);
        out.push_back(Effect(("SoundEffect\\GfcSound\\" + name + ".wav").c_str(), 0.4,
                             [hz, lp = 0.0, ph = 0.0](double t) mutable {
                                 lp += (Noise(t) - lp) * 0.3;
                                 ph += 2 * M_PI * hz * (1 - 0.6 * t) / kFxRate;
                                 return std::exp(-t * 9) * (0.9 * lp + 0.5 * std::sin(ph));
                             }));
    }
    return out;
}

kt::SoundPackDesc AmbientPack() {
    kt::SoundPackDesc pack;
    // Birds: chirps of two kinds scattered over a soft rustle; loops without a seam.
    pack.entries.push_back(Effect("birds", 6.0, [lp = 0.0](double t) mutable {
        lp += (Noise(t) - lp) * 0.02;
        double v = 0.5 * lp;
        for (int k = 0; k < 9; ++k) {
            const double at = 0.3 + k * 0.63 + 0.2 * Hash01(unsigned(k * 97 + 5));
            const double s = t - at;
            if (s < 0 || s > 0.25) continue;
            const double f = (k % 3 ? 3200 : 2400) + 1400 * std::sin(s * 60) + 900 * s;
            v += 0.35 * std::sin(2 * M_PI * f * s) * std::sin(M_PI * s / 0.25) * (std::fmod(s, 0.08) < 0.05 ? 1 : 0.1);
        }
        return v;
    }));
    // Wind: low noise that swells and falls twice.
    pack.entries.push_back(Effect("wind", 6.0, [lp = 0.0, lp2 = 0.0](double t) mutable {
        lp += (Noise(t) - lp) * 0.04;
        lp2 += (lp - lp2) * 0.1;
        return 2.2 * lp2 * (0.55 + 0.45 * std::sin(2 * M_PI * t / 3.0));
    }));
    return pack;
}

namespace {

constexpr int kRate = 44100;

double Hz(const std::string& pitch) { return kt::ParseNote(pitch).hz; }

struct Mixer {
    std::vector<double> l, r;
    explicit Mixer(double seconds) : l(static_cast<std::size_t>(seconds * kRate) + 1), r(l.size()) {}

    // One note: `voice` gives the wave for (phase seconds, note seconds) and the envelope.
    void Note(double start, double len, double hz, double vol, double pan,
              const std::function<double(double, double, double)>& voice) {
        const auto s0 = static_cast<std::size_t>(start * kRate);
        const auto n = static_cast<std::size_t>((len + 1.2) * kRate);  // room for the release
        for (std::size_t i = 0; i < n && s0 + i < l.size(); ++i) {
            const double t = double(i) / kRate;
            const double v = voice(t, len, hz) * vol;
            l[s0 + i] += v * (1 - pan);
            r[s0 + i] += v * (1 + pan);
        }
    }
};

// Plucked harp: decaying partials.
double Harp(double t, double, double hz) {
    const double env = std::exp(-t * 3.2) * std::min(1.0, t / 0.004);
    return env * (std::sin(2 * M_PI * hz * t) + 0.35 * std::sin(4 * M_PI * hz * t) * std::exp(-t * 4) +
                  0.12 * std::sin(6 * M_PI * hz * t) * std::exp(-t * 7));
}

// A flute-like lead: soft attack, vibrato, gentle release.
double Lead(double t, double len, double hz) {
    const double attack = std::min(1.0, t / 0.06);
    const double release = t < len ? 1.0 : std::exp(-(t - len) * 14);
    const double vib = 1 + 0.006 * std::sin(2 * M_PI * 5.2 * t) * std::min(1.0, t / 0.3);
    const double ph = 2 * M_PI * hz * vib * t;
    return attack * release * (std::sin(ph) + 0.22 * std::sin(2 * ph) + 0.08 * std::sin(3 * ph)) * (0.85 + 0.15 * std::exp(-t * 3));
}

// A string pad: slow attack, detuned pair.
double Pad(double t, double len, double hz) {
    const double attack = std::min(1.0, t / 0.5);
    const double release = t < len ? 1.0 : std::exp(-(t - len) * 4);
    double v = 0;
    for (double d : {0.997, 1.003}) v += std::sin(2 * M_PI * hz * d * t) + 0.3 * std::sin(4 * M_PI * hz * d * t);
    return attack * release * v * 0.5;
}

double Bass(double t, double len, double hz) {
    const double env = std::min(1.0, t / 0.01) * (t < len ? std::exp(-t * 0.8) : std::exp(-len * 0.8 - (t - len) * 10));
    return env * (std::sin(2 * M_PI * hz * t) + 0.25 * std::sin(4 * M_PI * hz * t));
}

struct Bar {
    const char* bass;
    const char* tones[3];
};

// A tune of one chord a bar (bass, pad and harp arpeggios) under a lead melody of
// "pitch:beats" words ("R" rests), with a little room; faded out at its end.
kt::PcmAudio Tune(double bpm, const std::vector<Bar>& bars, const char* melody, double seconds) {
    const double beat = 60.0 / bpm;  // four beats to a bar
    const int nBars = static_cast<int>(bars.size());
    const double total = nBars * 4 * beat + 3;
    Mixer m(total);
    for (int b = 0; b < nBars; ++b) {
        const double t0 = b * 4 * beat;
        const double bassHz = Hz(bars[b].bass);
        m.Note(t0, 2 * beat, bassHz, 0.22, 0, Bass);
        m.Note(t0 + 2 * beat, 1.5 * beat, bassHz, 0.17, 0, Bass);
        m.Note(t0 + 3.5 * beat, 0.5 * beat, bassHz * 1.5, 0.12, 0, Bass);
        for (int k = 0; k < 3; ++k) m.Note(t0, 4 * beat, Hz(bars[b].tones[k]) / 2, 0.045, (k - 1) * 0.5, Pad);
        // Harp: up and down the chord in eighths, an octave on top.
        const double arp[8] = {Hz(bars[b].tones[0]), Hz(bars[b].tones[1]), Hz(bars[b].tones[2]), Hz(bars[b].tones[0]) * 2,
                               Hz(bars[b].tones[2]), Hz(bars[b].tones[1]), Hz(bars[b].tones[2]), Hz(bars[b].tones[0]) * 2};
        for (int k = 0; k < 8; ++k) m.Note(t0 + k * beat / 2, beat / 2, arp[k], 0.075, 0.35 * std::sin(k), Harp);
    }
    double t = 0;
    std::string word;
    for (const char* p = melody;; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!word.empty()) {
                const kt::Note n = kt::ParseNote(word);  // lengths are in beats here
                const double len = n.seconds * beat;
                if (n.hz > 0) m.Note(t, len * 0.92, n.hz, 0.2, -0.1, Lead);
                t += len;
                word.clear();
            }
            if (*p == 0) break;
        } else {
            word.push_back(*p);
        }
    }
    // A little room: two feedback echoes crossing the channels.
    const std::size_t d1 = static_cast<std::size_t>(0.27 * kRate), d2 = static_cast<std::size_t>(0.41 * kRate);
    for (std::size_t i = d2; i < m.l.size(); ++i) {
        m.l[i] += 0.22 * m.r[i - d1] + 0.12 * m.l[i - d2];
        m.r[i] += 0.22 * m.l[i - d1] + 0.12 * m.r[i - d2];
    }
    double peak = 1e-9;
    for (std::size_t i = 0; i < m.l.size(); ++i) peak = std::max({peak, std::abs(m.l[i]), std::abs(m.r[i])});
    kt::PcmAudio out;
    out.sampleRate = kRate;
    out.channels = 2;
    std::size_t frames = m.l.size();
    if (seconds > 0) frames = std::min(frames, static_cast<std::size_t>(seconds * kRate));
    const double fadeFrames = 1.5 * kRate;
    out.samples.reserve(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double fade = std::min(1.0, (frames - i) / fadeFrames);
        const double g = 0.85 / peak * fade;
        out.samples.push_back(static_cast<std::int16_t>(std::lround(m.l[i] * g * 32767)));
        out.samples.push_back(static_cast<std::int16_t>(std::lround(m.r[i] * g * 32767)));
    }
    return out;
}

}  // namespace

kt::PcmAudio TitleTune(double seconds) {
    // One chord a bar: bass note and the chord's tones.
    const std::vector<Bar> bars = {
        {"D2", {"D4", "F4", "A4"}}, {"A#1", {"D4", "F4", "A#4"}}, {"F2", {"C4", "F4", "A4"}}, {"C2", {"C4", "E4", "G4"}},
        {"D2", {"D4", "F4", "A4"}}, {"G1", {"D4", "G4", "A#4"}}, {"A1", {"C#4", "E4", "A4"}}, {"A1", {"C#4", "E4", "G4"}},
        {"A#1", {"D4", "F4", "A#4"}}, {"F2", {"C4", "F4", "A4"}}, {"G1", {"D4", "G4", "A#4"}}, {"A1", {"C#4", "E4", "A4"}},
        {"D2", {"D4", "F4", "A4"}}, {"A#1", {"D4", "F4", "A#4"}}, {"A1", {"C#4", "E4", "A4"}}, {"D2", {"D4", "F4", "A4"}},
    };
    // The melody: pitch and length in beats; "R" rests.
    const char* melody =
        "A4:1.5 D5:0.5 F5:1 E5:1 "  "D5:1.5 C5:0.5 A#4:1 D5:1 "  "C5:1.5 A4:0.5 F4:1 A4:1 "  "G4:3 R:1 "
        "A4:1.5 D5:0.5 F5:1 A5:1 "  "G5:1.5 F5:0.5 D5:2 "        "E5:1 C#5:1 A4:1 E5:1 "    "E5:3 R:1 "
        "F5:1.5 E5:0.5 D5:1 F5:1 "  "E5:1.5 D5:0.5 C5:2 "        "D5:1 A#4:1 G4:1 D5:1 "    "C#5:2 E5:2 "
        "F5:1.5 G5:0.5 A5:1 F5:1 "  "D5:1.5 E5:0.5 F5:1 D5:1 "  "E5:1 C#5:1 A4:1 C#5:1 "   "D5:4 ";
    return Tune(80, bars, melody, seconds);
}

kt::PcmAudio VillageTune(double seconds) {
    // A light tune in G: a walking melody over a bright harp.
    const std::vector<Bar> bars = {
        {"G2", {"D4", "G4", "B4"}}, {"C2", {"E4", "G4", "C5"}}, {"D2", {"D4", "F#4", "A4"}}, {"G2", {"D4", "G4", "B4"}},
        {"E2", {"E4", "G4", "B4"}}, {"C2", {"E4", "G4", "C5"}}, {"A1", {"E4", "A4", "C5"}}, {"D2", {"D4", "F#4", "A4"}},
    };
    const char* melody =
        "D5:1 B4:0.5 G4:0.5 A4:1 B4:1 "  "C5:1.5 B4:0.5 A4:1 G4:1 "  "F#4:1 A4:1 D5:1 C5:1 "  "B4:3 R:1 "
        "E5:1 D5:0.5 B4:0.5 G4:1 B4:1 "  "C5:1 E5:1 D5:1 C5:1 "      "B4:1 A4:1 C5:1 E5:1 "   "D5:3 R:1 ";
    return Tune(104, bars, melody, seconds);
}

kt::PcmAudio FieldTune(double seconds) {
    // Open country in A minor: a slow, wide melody.
    const std::vector<Bar> bars = {
        {"A1", {"C4", "E4", "A4"}}, {"F1", {"C4", "F4", "A4"}}, {"C2", {"C4", "E4", "G4"}}, {"G1", {"B3", "D4", "G4"}},
        {"A1", {"C4", "E4", "A4"}}, {"D2", {"D4", "F4", "A4"}}, {"E2", {"B3", "E4", "G#4"}}, {"A1", {"C4", "E4", "A4"}},
    };
    const char* melody =
        "E5:2 A4:1 C5:1 "  "F5:2 E5:1 C5:1 "  "G5:1.5 F5:0.5 E5:1 D5:1 "  "D5:3 R:1 "
        "E5:2 C5:1 A4:1 "  "D5:2 F5:1 A5:1 "  "G#5:1.5 F5:0.5 E5:1 B4:1 "  "A4:3 R:1 ";
    return Tune(72, bars, melody, seconds);
}

kt::PcmAudio WorldMapTune(double seconds) {
    // A travelling theme in D: a broad melody over a steady march.
    const std::vector<Bar> bars = {
        {"D2", {"D4", "F#4", "A4"}}, {"G1", {"D4", "G4", "B4"}}, {"A1", {"C#4", "E4", "A4"}}, {"D2", {"D4", "F#4", "A4"}},
        {"B1", {"D4", "F#4", "B4"}}, {"G1", {"D4", "G4", "B4"}}, {"E2", {"E4", "G4", "B4"}}, {"A1", {"C#4", "E4", "A4"}},
    };
    const char* melody =
        "A4:1 D5:1 F#5:1.5 E5:0.5 "  "D5:1 B4:1 G4:2 "  "A4:1 C#5:1 E5:1 A5:1 "  "F#5:3 R:1 "
        "B4:1 D5:1 F#5:1 B5:1 "      "G5:1.5 F#5:0.5 E5:1 D5:1 "  "E5:1 G5:1 B4:1 E5:1 "  "A4:3 R:1 ";
    return Tune(96, bars, melody, seconds);
}

kt::PcmAudio CombatTune(double seconds) {
    // A driving battle theme in E minor.
    const std::vector<Bar> bars = {
        {"E2", {"E4", "G4", "B4"}}, {"C2", {"E4", "G4", "C5"}}, {"D2", {"D4", "F#4", "A4"}}, {"B1", {"D#4", "F#4", "B4"}},
        {"E2", {"E4", "G4", "B4"}}, {"A1", {"E4", "A4", "C5"}}, {"B1", {"D#4", "F#4", "B4"}}, {"E2", {"E4", "G4", "B4"}},
    };
    const char* melody =
        "E5:0.5 E5:0.5 B4:0.5 E5:0.5 G5:1 F#5:1 "  "E5:0.5 G5:0.5 C6:1 B5:1 G5:1 "  "A5:1 F#5:1 D5:1 F#5:1 "
        "B5:2 A5:1 F#5:1 "  "G5:1 E5:1 B4:1 E5:1 "  "A5:1 C6:1 B5:1 A5:1 "  "F#5:1 D#5:1 B4:1 D#5:1 "  "E5:3 R:1 ";
    return Tune(144, bars, melody, seconds);
}

kt::PcmAudio CombatTune2(double seconds) {
    // A tense second theme in D minor.
    const std::vector<Bar> bars = {
        {"D2", {"D4", "F4", "A4"}}, {"A#1", {"D4", "F4", "A#4"}}, {"C2", {"C4", "E4", "G4"}}, {"A1", {"C#4", "E4", "A4"}},
        {"D2", {"D4", "F4", "A4"}}, {"G1", {"D4", "G4", "A#4"}}, {"A1", {"C#4", "E4", "A4"}}, {"D2", {"D4", "F4", "A4"}},
    };
    const char* melody =
        "D5:1 A4:0.5 D5:0.5 F5:1 E5:1 "  "D5:1 F5:1 A#5:2 "  "G5:1 E5:1 C5:1 E5:1 "  "C#5:2 E5:1 A5:1 "
        "F5:1 D5:1 A4:1 D5:1 "  "G5:1 A#5:1 A5:1 G5:1 "  "E5:1 C#5:1 A4:1 C#5:1 "  "D5:3 R:1 ";
    return Tune(132, bars, melody, seconds);
}

}  // namespace demo
