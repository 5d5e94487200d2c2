// Script files, plain and scrambled, loaded into the line table alone, at full speed: the
// loader and the labels see every line; nothing is run (running them is fuzz_script_run).
#include "fuzz_file.h"
#include "world/scriptengine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Test.SCR", data, size);
    static CScriptEngine* engine = new CScriptEngine;
    if (engine->RunScript("test.scr")) {
        FUZZ_CHECK(g_nScriptLineCount >= 0 && g_nScriptLineCount <= SCRIPT_MAX_LINES);
        FUZZ_CHECK(g_nScriptCurLine >= 0);
        engine->StopRunning();
    }
    return 0;
}
