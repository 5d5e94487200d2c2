// The battle script file: the entries of each battle the file names (up to four) read into
// a fresh script; an entry never holds more than its tables do, and its conditions are
// tested and its lines run through the battle's command table as a battle would.
#include <cstring>
#include <filesystem>
#include <memory>
#include <type_traits>

#include "battle/combatscript.h"
#include "battle/scriptcommand.h"
#include "fuzz_file.h"
#include "tools/zeinifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    static bool ready = false;
    static auto table = std::make_unique<CScriptCommand>();
    if (!ready) {
        std::filesystem::create_directory("Pictures");
        ready = true;
    }
    fuzz::WriteFile(COMBAT_SCRIPT_FILE, data, size);

    char names[4][129] = {"NoSuchBattle"};
    int count = 1;
    CIniFile ini;
    if (ini.OpenFileRead(COMBAT_SCRIPT_FILE)) {
        while (count < 4) {
            names[count][0] = 0;
            if (!ini.ReadSection(names[count])) break;
            ++count;
        }
        ini.CloseFile();
    }
    g_pScriptCommand = table.get();
    // One script made afresh in place for each name: tens of kilobytes taken from the heap
    // four times an input would cost more than reading them.
    static const auto storage = std::make_unique<std::aligned_storage_t<sizeof(CCombatScript), alignof(CCombatScript)>>();
    for (int i = 0; i < count; ++i) {
        CCombatScript* const script = std::construct_at(reinterpret_cast<CCombatScript*>(storage.get()));
        script->Load(names[i]);
        FUZZ_CHECK(script->GetEntryCount() >= 0 && script->GetEntryCount() <= COMBAT_SCRIPT_ENTRIES);
        for (int e = 0; e < script->GetEntryCount(); ++e) {
            CCombatScriptItem& entry = script->GetEntry(e);
            FUZZ_CHECK(entry.GetLineCount() >= 0 && entry.GetLineCount() <= COMBAT_SCRIPT_LINES);
            FUZZ_CHECK(std::strlen(entry.GetCondition()) < COMBAT_SCRIPT_TEXT);
            for (int l = 0; l < entry.GetLineCount(); ++l) FUZZ_CHECK(std::strlen(entry.GetLine(l)) < COMBAT_SCRIPT_TEXT);
            entry.Poll();
            script->FireEntry(e);
            while (script->RunNextLine() != -1) {
            }
        }
        std::destroy_at(script);
    }
    g_pScriptCommand = nullptr;
    g_bScriptFlag = 0;
    return 0;
}
