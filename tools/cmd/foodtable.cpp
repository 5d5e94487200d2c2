// Builds the food table Food.fod from the item description (which fixes the ingredient
// indices) and a recipe list by item ids:
//
//   pair=80101 80102 0 80103     # first, second ingredient, tool 0..3, dish
//   single=80104 1 80105         # ingredient, tool, dish
#include "lib/command.h"
#include "lib/desc_text.h"
#include "lib/foodtable_writer.h"
#include "lib/itemdb_text.h"

static void Body(std::vector<std::string>& args) {
    if (args.size() != 3) throw kt::UsageError("the items, the recipes and an output file are needed");
    const kt::ItemDbDesc db = kt::ItemDbFromDesc(kt::LoadDescFile(args[0]));
    kt::WriteOrThrow(args[2], kt::MakeFoodTable(kt::FoodTableFromDesc(db, kt::LoadDescFile(args[1]))));
}

int main(int argc, char** argv) { return kt::RunCommand(argc, argv, "ITEMS.txt RECIPES.txt OUT.fod", Body); }
