/*
 * Turns the parsed sections of a description file into character records, one per section and in
 * the same order. Each section first has its keys checked against the known names; then its values
 * are parsed, tested and gathered in a local record, which joins the result once all of them have
 * passed. The first bad value throws, so a caller never receives a partial list. Text lengths are
 * not tested at this stage.
 */
#include "lib/hmn_text.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace kt {

namespace {

// A key missing from this list is refused before any value is read, so a new field needs its name
// here as well as a read in HmnFromDesc.
const char* const kKeys[] = {"name",  "turn",   "talk",   "hp",      "maxhp",     "mp",       "maxmp",
                             "attack", "defence", "rage",  "maxrage", "battle",    "equip",    "item",
                             "altform", "money",  "anipack", "ani",   "attackani", "enemypic", "words",
                             "byte276", "word1872"};

// An item id: inside one of the ten categories' ranges, as the game's saved-game check takes them.
bool IsItemId(std::int32_t id) { return id > 10000 && id < 110000; }

template <std::size_t N>
void Fill(std::array<std::int32_t, N>& out, const std::string& text, const std::string& what) {
    const auto words = SplitList(text);
    // The count must match exactly; a short list is refused rather than filled up with zeros.
    if (words.size() != N) throw std::invalid_argument(what + ": " + std::to_string(N) + " numbers");
    for (std::size_t i = 0; i < N; ++i) out[i] = ParseInt32(words[i], what);
}

}  // namespace

HmnDesc HmnFromDesc(const std::vector<DescSection>& sections) {
    HmnDesc file;
    for (const DescSection& s : sections) {
        // A bare "[]" is passed over. Keys above the first header also have no section name, but
        // they go on and fail when the empty name is parsed as an id.
        if (s.name.empty() && s.keys.empty()) continue;
        const std::string where = "character [" + s.name + "] (line " + std::to_string(s.line) + ")";
        for (const auto& kv : s.keys)
            if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return kv.first == k; }))
                throw std::invalid_argument(where + ": unknown key \"" + kv.first + "\"");
        // A missing key counts as 0, but a key with an empty value is refused by ParseInt32.
        auto num = [&](const char* key) { return ParseInt32(s.Get(key, "0"), where + " " + key); };
        RoleDesc r;
        r.id = ParseInt32(s.name, where);
        r.name = s.Get("name");
        r.turnOrder = num("turn");
        r.talk = s.Get("talk");
        // Because absent keys are 0, hp=120 without maxhp fails the range test below.
        r.hp = num("hp");
        r.maxHp = num("maxhp");
        r.mp = num("mp");
        r.maxMp = num("maxmp");
        r.attack = num("attack");
        r.defence = num("defence");
        r.rage = num("rage");
        r.maxRage = num("maxrage");
        // The game keeps each value from 0 to its maximum; a saved party holding others is
        // refused as damaged.
        for (auto [v, max, what] : {std::tuple{r.hp, r.maxHp, "hp"}, {r.mp, r.maxMp, "mp"}, {r.rage, r.maxRage, "rage"}})
            if (v < 0 || v > max) throw std::invalid_argument(where + ": " + what + " is 0 to its maximum");
        r.altForm = num("altform");
        r.money = num("money");
        // Fill would refuse the empty text of a missing key, so optional lists are read only when
        // present; otherwise the record keeps its initial values.
        if (s.Has("battle")) Fill(r.battle, s.Get("battle"), where + " battle");
        if (s.Has("equip")) {
            // Listed slot by slot; the record keeps the third and fourth slots' ids exchanged
            // (the game exchanges them back as it loads the character).
            std::array<std::int32_t, 4> slots{};
            Fill(slots, s.Get("equip"), where + " equip");
            if (std::any_of(slots.begin(), slots.end(), [](std::int32_t id) { return id != 0 && !IsItemId(id); }))
                throw std::invalid_argument(where + " equip: 0 (none) or item ids (10001 to 109999)");
            // For example, equip=10001 20001 30001 40001 is stored as 10001, 20001, 40001, 30001.
            r.equip = {slots[0], slots[1], slots[3], slots[2]};
        }
        if (s.Has("words")) Fill(r.word0to8, s.Get("words"), where + " words");
        r.byte276 = ParseByte(s.Get("byte276", "0"), where + " byte276");
        r.word1872 = num("word1872");
        for (const std::string& line : s.All("item")) {
            std::array<std::int32_t, 3> v{};
            Fill(v, line, where + " item");
            if (v[1] < 0 || v[1] > 1000) throw std::invalid_argument(where + " item " + line + ": the count is 0 to 1000");
            // The id is tested only when the count is above 0, so "0 0 0" is accepted; it is still
            // stored and counts towards the 128.
            if (v[1] > 0 && !IsItemId(v[0])) throw std::invalid_argument(where + " item " + line + ": item ids are 10001 to 109999");
            if (v[2] < 0 || v[2] > 100) throw std::invalid_argument(where + " item " + line + ": the percent is 0 to 100");
            r.items.push_back({v[0], v[1], v[2]});
        }
        if (r.items.size() > 128) throw std::invalid_argument(where + ": at most 128 items");
        r.aniPack = s.Get("anipack");
        for (const std::string& line : s.All("ani")) {
            // SplitList cuts at blanks and commas, so an animation name can contain neither.
            const auto words = SplitList(line);
            if (words.size() != 5) throw std::invalid_argument(where + " ani \"" + line + "\": an action and four names");
            const std::int32_t action = ParseInt32(words[0], where + " ani");
            // The action indexes aniNames below, so it has to be tested first. When an action is
            // listed twice, the later line replaces the earlier one.
            if (action < 0 || action >= 30) throw std::invalid_argument(where + " ani: actions are 0 to 29");
            for (int d = 0; d < 4; ++d) r.aniNames[action][d] = words[1 + d];
        }
        r.attackAni = s.Get("attackani");
        r.enemyPic = s.Get("enemypic");
        file.roles.push_back(r);
    }
    return file;
}

}  // namespace kt
