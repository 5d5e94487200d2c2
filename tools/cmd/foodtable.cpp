// Builds the food table Food.fod from the item description (which fixes the ingredient
// indices) and a recipe list by item ids:
//
//   pair=80101 80102 0 80103     # first, second ingredient, tool 0..3, dish
//   single=80104 1 80105         # ingredient, tool, dish
#include "lib/command.h"
#include "lib/desc_text.h"
#include "lib/foodtable_writer.h"
#include "lib/itemdb_text.h"

static int Index(const kt::ItemDbDesc& db, const std::string& id) {
    const int i = kt::IngredientIndex(db, static_cast<std::int32_t>(kt::ParseInt(id, "ingredient")));
    if (i < 0) throw std::invalid_argument(id + " is not one of the first 99 ingredients (80001..89999)");
    return i;
}

static void Body(std::vector<std::string>& args) {
    if (args.size() != 3) throw kt::UsageError("the items, the recipes and an output file are needed");
    const kt::ItemDbDesc db = kt::ItemDbFromDesc(kt::LoadDescFile(args[0]));
    kt::FoodTableDesc food;
    for (const kt::DescSection& s : kt::LoadDescFile(args[1])) {
        for (const auto& [key, value] : s.keys) {
            const auto v = kt::SplitList(value);
            if (key == "pair" && v.size() == 4)
                food.SetPair(Index(db, v[0]), Index(db, v[1]), static_cast<int>(kt::ParseInt(v[2], "tool")),
                             static_cast<std::int32_t>(kt::ParseInt(v[3], "dish")));
            else if (key == "single" && v.size() == 3)
                food.SetSingle(Index(db, v[0]), static_cast<int>(kt::ParseInt(v[1], "tool")),
                               static_cast<std::int32_t>(kt::ParseInt(v[2], "dish")));
            else
                throw std::invalid_argument("recipe \"" + key + "=" + value + "\": pair=A B TOOL DISH or single=A TOOL DISH");
        }
    }
    kt::WriteOrThrow(args[2], kt::MakeFoodTable(food));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "ITEMS.txt RECIPES.txt OUT.fod", Body); }
