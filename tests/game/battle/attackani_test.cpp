// The battle animation: hit frames looked up in the index file, kept inside the
// animation, played on the fake clock; and the index builder's bytes and refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/attackani.h"
#include "lib/anipack_writer.h"
#include "lib/attackani_writer.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace hl = plat::headless;
using drawtest::DisplayTest;

struct Entry {
    std::string name;  // written over the whole 128 bytes when longer
    int32_t hit;
};

// Writes the value low byte first whatever the host's byte order: -3 becomes FD FF FF FF. The
// string must already reach to at + 4, as nothing is appended.
void Put32(std::string& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(uint32_t(v) >> (8 * i));
}

// An index written by the documented layout: magic at 0, version at 64, count at 68,
// 132-byte entries from 72 with the hit frame at 128 of each.
std::string Index(const std::vector<Entry>& entries, int32_t version = 1001, int32_t count = -1,
                  const char* magic = "战斗攻击动画包") {
    // The zero fill ends each shorter name and the magic with a NUL. Two entries give 72 + 2 * 132
    // = 336 bytes.
    std::string b(72 + 132 * entries.size(), '\0');
    std::memcpy(b.data(), magic, std::strlen(magic));
    Put32(b, 64, version);
    // A negative count stands for the true number of entries; other values let a test write a
    // header that disagrees with the file.
    Put32(b, 68, count < 0 ? int32_t(entries.size()) : count);
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = 72 + 132 * i;
        // At most 128 bytes are copied, so an overlong name fills its field without a NUL but
        // never runs into the hit frame behind it.
        std::memcpy(b.data() + at, entries[i].name.data(), std::min<size_t>(128, entries[i].name.size()));
        Put32(b, at + 128, entries[i].hit);
    }
    return b;
}

kt::AnimationDesc Animation(const std::string& name, int frames) {
    kt::AnimationDesc ani;
    ani.name = name;
    ani.framesPerSecond = 10;  // 100 ms a frame
    ani.bitmapPack = "Fx.GD";
    ani.framePrefix = name;
    // Each frame is one plain red, 40 brighter than the last (0, 40, 80 and so on), so a pixel on
    // the screen tells which frame was drawn.
    for (int i = 0; i < frames; ++i) ani.frames.push_back({kt::Picture(4, 4, kt::Rgb{uint8_t(40 * i), 0, 0})});
    return ani;
}

class AttackAniTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // Six, one and two frames cover the ordinary case and the two lengths where the limit on
        // the hit frame matters.
        m_anis.animations = {Animation("Slash", 6), Animation("One", 1), Animation("Two", 2)};
        // The lambda is called on the spot, to turn the writer's bytes into the string that
        // WriteBytes takes.
        testsupport::WriteBytes("FightFxAni.GD", [&] {
            const kt::Bytes b = kt::MakeAniPack(m_anis);
            return std::string(b.begin(), b.end());
        }());
        kt::BmpPackDesc frames;
        for (const auto& ani : m_anis.animations) kt::AddFramePictures(frames, ani);
        kt::WriteBmpPack("Fx.GD", frames);
        hl::SetTime(1000);
    }
    kt::AniPackDesc m_anis;
};

}  // namespace

// The result tells two failures apart: 0 means the index could not be used at all, while 1 is the
// fallback for a good index that lacks the name or holds a hit below 1.
TEST_F(AttackAniTest, HitFramesFromTheIndex) {
    const std::string longName(200, 'L');  // no NUL within the 128 bytes: read as 127 of them
    const std::string good = Index({{"slash", 4}, {"SLASH", 2}, {"Zero", 0}, {"Neg", -3}, {longName, 9}});
    // The cuts are chosen by the layout: 70 bytes end inside the count at 68, and 72 + 132 + 100
    // leaves the second entry 100 of its 132 bytes, so that entry is not read. The search stops at
    // the count or at the end of the file, whichever comes first.
    struct Case {
        const char* what;
        std::string file;
        std::string name;
        int32_t hit;
    } cases[] = {
        {"case folded, first match", good, "Slash", 4},
        {"hit 0 counts as 1", good, "zero", 1},
        {"a negative hit counts as 1", good, "neg", 1},
        {"missing from a good index", good, "Other", 1},
        {"name cut at 127 bytes", good, std::string(127, 'l'), 9},
        {"version 1000", Index({{"Slash", 4}}, 1000), "Slash", 0},
        {"version 1002", Index({{"Slash", 4}}, 1002), "Slash", 0},
        {"foreign magic", Index({{"Slash", 4}}, 1001, -1, "ANIMATION"), "Slash", 0},
        {"short header", good.substr(0, 70), "Slash", 0},
        {"count beyond the file", Index({{"A", 3}, {"Slash", 5}}, 1001, 1000), "Slash", 5},
        {"count beyond the file, name missing", Index({{"A", 3}}, 1001, 1000), "Slash", 1},
        {"cut inside an entry", Index({{"A", 3}, {"Slash", 5}}).substr(0, 72 + 132 + 100), "Slash", 1},
        {"count below what the file holds", Index({{"A", 3}, {"Slash", 5}}, 1001, 1), "Slash", 1},
    };
    for (const Case& c : cases) {
        testsupport::WriteBytes("AttackAni.GD", c.file);
        // The file was written as AttackAni.GD and is asked for in lower case, so the path too is
        // matched without regard to case. Each case overwrites the same file, so the lookup has to
        // read it anew.
        EXPECT_EQ(CAttackAni::FindInPack("attackani.gd", c.name.c_str()), c.hit) << c.what;
    }
    EXPECT_EQ(CAttackAni::FindInPack("Missing.GD", "Slash"), 0);
    EXPECT_EQ(CAttackAni::FindInPack("", "Slash"), 0);
    EXPECT_EQ(CAttackAni::FindInPack("AttackAni.GD", ""), 0);
}

// The hit frame is held to the frame before the last, and never below 0. With six frames the limit
// is 6 - 2 = 4, so 9 becomes 4 and 3 stays; with two frames it is 0, so a hit of 1 becomes 0.
TEST_F(AttackAniTest, LoadKeepsTheHitInsideTheAnimation) {
    testsupport::WriteBytes("AttackAni.GD", Index({{"Slash", 3}, {"One", 1}, {"Two", 1}, {"Late", 9}}));
    // "Late" shares Slash's frames under another name in a second pack.
    kt::AniPackDesc late{{Animation("Late", 6)}};
    // The prefix leads to the Slash pictures that SetUp already put into Fx.GD, so this pack needs
    // no pictures of its own.
    late.animations[0].framePrefix = "Slash";
    const kt::Bytes b = kt::MakeAniPack(late);
    testsupport::WriteBytes("Late.GD", std::string(b.begin(), b.end()));
    struct Case {
        const char* pack;
        const char* name;
        const char* index;
        int hit;
    } cases[] = {
        {"FightFxAni.GD", "slash", "AttackAni.GD", 3},
        {"FightFxAni.GD", "One", "AttackAni.GD", 0},  // one frame: 0
        {"FightFxAni.GD", "Two", "AttackAni.GD", 0},  // before the last frame
        {"Late.GD", "Late", "AttackAni.GD", 4},       // 9 of six frames
        {"FightFxAni.GD", "Slash", "Missing.GD", 0},  // no index: frame 0
    };
    for (const Case& c : cases) {
        // A new object for each case keeps the hit frame of an earlier load from passing for this
        // one.
        CAttackAni ani;
        ASSERT_EQ(ani.Load(c.pack, c.name, c.index, 0), 1) << c.name;
        EXPECT_EQ(ani.GetHitFrame(), c.hit) << c.name << " in " << c.pack;
    }
    CAttackAni ani;
    // A missing animation or pack makes the load fail, unlike a missing index, which only leaves
    // the hit at frame 0.
    EXPECT_EQ(ani.Load("FightFxAni.GD", "Nothing", "AttackAni.GD", 0), 0);
    EXPECT_EQ(ani.Load("Missing.GD", "Slash", "AttackAni.GD", 0), 0);
}

TEST_F(AttackAniTest, PlaysStopsAndSetsFrames) {
    testsupport::WriteBytes("AttackAni.GD", Index({{"Slash", 2}}));
    CAttackAni ani;
    EXPECT_EQ(ani.IsStopped(), 1);  // nothing to draw before a load
    EXPECT_EQ(ani.Draw(), 0);       // no target
    ASSERT_EQ(ani.Load("FightFxAni.GD", "Slash", "AttackAni.GD", 0), 1);
    ani.SetTarget(DD_lpDDSBack);
    ani.SetPosition(100, 100);
    ani.Rewind();
    EXPECT_EQ(ani.IsStopped(), 0);
    std::vector<int> frames, hits;
    // The clock moves 101 ms a step against 100 ms a frame, so each step passes one frame
    // boundary. Draw comes before GetCurrentFrame, as the frame recorded is the one just drawn;
    // once the animation has run out it is -1.
    for (int step = 0; step < 8; ++step) {
        hits.push_back(ani.Draw());
        frames.push_back(ani.GetCurrentFrame());
        hl::AdvanceTime(101);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 5, -1}));  // the last frame shows twice
    // Draw returns 1 only on the step that shows the hit frame, here frame 2 on the third step.
    EXPECT_EQ(hits, (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0}));
    // Frame 2 of the red ramp: red 80 (5-bit 10) at the frame's top-left corner.
    ani.Start();
    ani.SetFrame(2);
    ani.Draw();
    // Red occupies the top five bits of the pixel: 80 / 8 = 10, and 10 << 11 = 20480.
    EXPECT_EQ(drawtest::ReadPixel(DD_lpDDSBack, 101, 101), WORD(10 << 11));

    ani.Stop();
    EXPECT_EQ(ani.IsStopped(), 1);
    EXPECT_EQ(ani.GetFrame(), 0);
    EXPECT_EQ(ani.GetCurrentFrame(), 0);
    // A frame can be set while the animation is stopped. The valid range is 0 to 5, and the two
    // refused calls below leave the 5 in place.
    EXPECT_TRUE(ani.SetFrame(5));
    EXPECT_FALSE(ani.SetFrame(6));  // the frame count
    EXPECT_FALSE(ani.SetFrame(-1));
    EXPECT_EQ(ani.GetCurrentFrame(), 5);
    EXPECT_EQ(ani.GetFrame(), 5);
}

TEST(AttackAniWriter, BytesAndRefusals) {
    // The pack spells the second name in small letters and the index in capitals: the two are
    // matched ignoring case, and the index's own spelling is what gets written.
    const auto counts = kt::AniFrameCounts(kt::MakeAniPack({{Animation("Slash", 6), Animation("gfc070", 2)}}));
    const kt::Bytes b = kt::MakeAttackAni({{{"Slash", 5}, {"GFC070", 0}}}, counts);
    ASSERT_EQ(b.size(), 72u + 2 * 132u);
    // The magic is 14 bytes long, two for each of its seven characters, and a zero byte follows
    // it.
    EXPECT_EQ(std::memcmp(b.data(), "战斗攻击动画包", 14), 0);
    EXPECT_EQ(b[14], 0);
    // The low byte comes first: 233 + 3 * 256 = 1001.
    EXPECT_EQ(b[64] | b[65] << 8, 1001);
    EXPECT_EQ(b[68], 2);
    // Six bytes are compared for a five-letter name, so the closing NUL is checked as well.
    EXPECT_EQ(std::memcmp(b.data() + 72, "Slash", 6), 0);
    EXPECT_EQ(b[72 + 128], 5);
    EXPECT_EQ(std::memcmp(b.data() + 72 + 132, "GFC070", 7), 0);

    // The builder refuses what the loader would quietly pull into range: with six frames a hit of
    // 5 is accepted and 6 is not.
    const std::vector<kt::AttackAniDesc> refused = {
        {{{"Slash", 6}}},                      // the frame count
        {{{"Slash", -1}}},
        {{{"Slash", 1}, {"SLASH", 2}}},       // twice, ignoring case
        {{{"Other", 0}}},                      // not in the pack
        {{{std::string(128, 'x'), 0}}},       // over 127 bytes
    };
    auto longCounts = counts;
    // The overlong name is given a frame count so that it is not refused as unknown; only its
    // length is left as the reason.
    longCounts[std::string(128, 'X')] = 3;
    for (const auto& index : refused) EXPECT_THROW(kt::MakeAttackAni(index, longCounts), std::invalid_argument);
    EXPECT_THROW(kt::AniFrameCounts(kt::Bytes(100, 0)), std::invalid_argument);
}
