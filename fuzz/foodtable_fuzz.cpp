// The food table: a short file leaves the table that was loaded before it as it was.
#include <cstring>
#include <memory>

#include "fuzz_file.h"
#include "samples.h"
#include "world/foodtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::NextInput();
    static bool written = false;
    if (!written) fuzz::WriteFile("Good.fod", fuzz::SampleFoodTable());
    written = true;
    fuzz::WriteFile("Food.fod", data, size);
    static auto table = std::make_unique<CFoodTable>();
    static auto good = std::make_unique<CFoodTable>();
    FUZZ_CHECK(table->Load("good.fod") == 1);
    std::memcpy(good.get(), table.get(), sizeof(CFoodTable));
    if (!table->Load("FOOD.FOD")) FUZZ_CHECK(std::memcmp(table.get(), good.get(), sizeof(CFoodTable)) == 0);
    for (int a = 0; a < 3; ++a) table->GetCell(a, a + 1, a);
    return 0;
}
