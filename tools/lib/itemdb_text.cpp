/*
 * Converts parsed description sections into the structures that the item database and food table
 * writers take. Items come first: the recipes name their ingredients by id, and those ids are
 * turned into indices by looking them up in the finished item list. Bad input is reported by
 * exception, with the section or recipe line quoted in the message.
 */
#include "lib/itemdb_text.h"

#include <stdexcept>

namespace kt {

namespace {

// The position in this list is the index into deltas and multiply, so it must keep the order of
// ItemStat.
const char* const kStatNames[9] = {"attack", "defence", "speed", "hp", "maxhp", "mp", "maxmp", "rage", "maxrage"};

int StatIndex(const std::string& name, const std::string& where) {
    for (int i = 0; i < 9; ++i)
        if (name == kStatNames[i]) return i;
    throw std::invalid_argument(where + ": unknown stat \"" + name + "\"");
}

}  // namespace

FoodTableDesc FoodTableFromDesc(const ItemDbDesc& db, const std::vector<DescSection>& sections) {
    // Turns an id as text into its ingredient index; a negative index means the id was not found.
    auto ingredient = [&](const std::string& id) {
        const int i = IngredientIndex(db, static_cast<std::int32_t>(ParseInt(id, "ingredient")));
        if (i < 0) throw std::invalid_argument(id + " is not one of the first 99 ingredients (80001..89999)");
        return i;
    };
    FoodTableDesc food;
    for (const DescSection& s : sections)
        for (const auto& [key, value] : s.keys) {
            const auto v = SplitList(value);
            // The key and the word count are tested together, so a pair with three words falls
            // through to the throw. "80101 80102 0 80103" gives two ingredient indices, tool 0 and
            // dish 80103, which stays an id.
            if (key == "pair" && v.size() == 4)
                food.SetPair(ingredient(v[0]), ingredient(v[1]), static_cast<int>(ParseInt(v[2], "tool")),
                             static_cast<std::int32_t>(ParseInt(v[3], "dish")));
            else if (key == "single" && v.size() == 3)
                food.SetSingle(ingredient(v[0]), static_cast<int>(ParseInt(v[1], "tool")),
                               static_cast<std::int32_t>(ParseInt(v[2], "dish")));
            else
                throw std::invalid_argument("recipe \"" + key + "=" + value + "\": pair=A B TOOL DISH or single=A TOOL DISH");
        }
    return food;
}

ItemDbDesc ItemDbFromDesc(const std::vector<DescSection>& sections) {
    ItemDbDesc db;
    for (const DescSection& s : sections) {
        // Skips the nameless section when it holds no keys, since its name could not serve as an
        // item id.
        if (s.name.empty() && s.keys.empty()) continue;
        const std::string where = "item [" + s.name + "] (line " + std::to_string(s.line) + ")";
        ItemDesc item;
        item.id = static_cast<std::int32_t>(ParseInt(s.name, where));
        item.name = s.Get("name");
        item.description = s.Get("description");
        item.shortText = s.Get("short");
        item.price = static_cast<std::int32_t>(s.GetInt("price", 0));
        item.tradeKind = static_cast<std::int32_t>(s.GetInt("trade", -1));
        item.targetMode = static_cast<std::int32_t>(s.GetInt("target", 0));
        // hp is entry 3 of the names, so hp=50 sets deltas[3], and multiply=hp below sets
        // multiply[3] to 1.
        for (int i = 0; i < 9; ++i) item.deltas[i] = static_cast<std::int32_t>(s.GetInt(kStatNames[i], 0));
        for (const std::string& stat : SplitList(s.Get("multiply"))) item.multiply[StatIndex(stat, where)] = 1;
        item.rate = static_cast<std::int32_t>(s.GetInt("rate", 100));
        const auto values = SplitList(s.Get("values"));
        // The target array has four entries, so the count is checked before the loop; with fewer
        // values the rest stay 0.
        if (values.size() > 4) throw std::invalid_argument(where + ": at most four values");
        for (std::size_t i = 0; i < values.size(); ++i)
            item.values[i] = static_cast<std::int32_t>(ParseInt(values[i], where + " values"));
        item.text3 = s.Get("text3");
        item.text4 = s.Get("text4");
        db.items.push_back(item);
    }
    return db;
}

}  // namespace kt
