// Script files, plain and scrambled: loaded into the line table and run by an engine that
// knows only its own words (conditions, jumps, variables), so the loader, the labels and
// the expression reader see every line.
#include "fuzz_file.h"
#include "world/scriptengine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Test.SCR", data, size);
    static CScriptEngine* engine = new CScriptEngine;
    engine->Reset();
    if (engine->RunScript("test.scr")) {
        FUZZ_CHECK(g_nScriptLineCount >= 0 && g_nScriptLineCount <= SCRIPT_MAX_LINES);
        engine->Run();
        engine->StopRunning();
    }
    engine->Reset();
    return 0;
}
