// The item database: read into the game's list, which then sorts, fetches and looks up.
#include <memory>

#include "fuzz_file.h"
#include "world/foodtable.h"
#include "world/itemlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Item.dat", data, size);
    static auto list = std::make_unique<CItemList>();
    list->Clear();
    list->Load("ITEM.DAT");
    list->Sort();
    list->Fetch(0);
    list->Fetch(999);
    FOOD_IngredientIndex(70001);
    return 0;
}
