// A shop's stock file: each section the file names (up to four) read as a shop's stock
// against the sample item database; a stock never holds more than the list can.
#include <filesystem>
#include <memory>

#include "fuzz_file.h"
#include "menu/salestock.h"
#include "samples.h"
#include "tools/zeinifile.h"
#include "world/itemlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    static bool ready = false;
    if (!ready) {
        std::filesystem::create_directory("Pictures");
        fuzz::WriteFile("Item.dat", fuzz::SampleItemDb());
        g_ItemList.Load("Item.dat");
        FUZZ_CHECK(g_ItemList.GetCount(ITEM_CATEGORY_ALL) > 0);
        ready = true;
    }
    fuzz::WriteFile(SALE_STOCK_FILE, data, size);

    char names[4][129] = {"NoSuchShop"};
    int count = 1;
    CIniFile ini;
    if (ini.OpenFileRead(SALE_STOCK_FILE)) {
        while (count < 4) {
            names[count][0] = 0;
            if (!ini.ReadSection(names[count])) break;
            ++count;
        }
        ini.CloseFile();
    }
    static auto stock = std::make_unique<CItemList>();
    for (int i = 0; i < count; ++i) {
        const int pieces = SALE_ReadStock(SALE_STOCK_FILE, names[i], *stock);
        FUZZ_CHECK(pieces >= 0 && pieces <= ITEM_MAX_RECORDS);
    }
    return 0;
}
