// One frame of a battle on the demo's data (the battle's frame routine: script, logic and
// the screen), the clock 33 ms on: three enemies (the cave lord enlarged at the screen's
// right edge, a bandit shaking, a wolf fading in and out), four panels whose bars walk and
// whose numbers rise, an attack animation playing and a speech bubble typing. Target: the
// median frame under 20 copies of one 640 x 480 16-bit frame; the counter
// "median_frame_copies" gives the measured ratio.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/attackani.h"
#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatui.h"
#include "battle/enemypic.h"
#include "bench_demo.h"
#include "bench_display.h"
#include "bench_frame.h"
#include "menu/gamemenu.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "world/humanqueue.h"

namespace {

using benchframe::FrameCopyNanoseconds;
using benchframe::NowNanoseconds;

constexpr int kWolf = 301, kBandit = 302, kLord = 401;
constexpr const char* kSpeech = "洞窟深处传来低沉的笑声：来得正好，就让你们见识一下真正的黑暗吧！";

struct Battle {
    Battle() {
        char pattern[] = "/tmp/kel-bench-battle-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        if (!benchdemo::FillDemoData(dir)) return;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        plat::FlushPathCache();
        if (!display.ok) return;
        g_GameMenu = new CGameMenu;
        for (int id : {1, 2, 1049, 1050})
            if (!party.AddMember(id)) return;
        COMBAT_CreateObjects();
        const int enemies[6] = {kWolf, kBandit, kLord, 0, 0, 0};
        if (!COMBAT_Start(&party, "menu\\combatbk\\洞窟战斗场景.bmp", enemies, nullptr)) return;
        ui = static_cast<CCombatUI*>(g_pCombatUI);
        // The entries play out.
        for (int i = 0; i < 20; ++i) Frame();
        for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
            CCombatEnemyPic* e = ui->GetEnemy(i);
            if (e->GetRoleId() == kLord) lord = e;
            if (e->GetRoleId() == kBandit) bandit = e;
            if (e->GetRoleId() == kWolf) wolf = e;
        }
        if (!lord || !bandit || !wolf) return;
        lord->SetActive(1);
        lord->GetPicture()->SetPosition(520, 100);
        bandit->SetHurt(1);
        ok = true;
    }
    ~Battle() {
        COMBAT_KillTimers();
        COMBAT_DeleteObjects();
        delete g_GameMenu;
        g_GameMenu = nullptr;
        if (dir.empty()) return;
        if (!previous.empty()) std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
        plat::FlushPathCache();
    }

    // The battle's frame, then the bubble's messages (its typing timer, its opening and
    // closing); the battle's other messages are left out, so the script sleeps on and nothing
    // ends.
    void Frame() {
        plat::headless::AdvanceTime(33);
        COMBAT_Frame();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if ((m.message == WM_TIMER || m.message == UI_MSG_OPENED || m.message == UI_MSG_CLOSED) &&
                m.wParam == COMBAT_SPEECH_ID)
                ui->OnMessage(DD_GetMainWindow(), m.message, m.wParam, 0);
        }
    }

    // Whatever has run its course starts again, outside the timed frame.
    void KeepGoing() {
        CEnemyPicture* fading = wolf->GetPicture();
        if (fading->GetState() == ENEMYPIC_HIDDEN) fading->StartOpen();
        if (fading->GetState() == ENEMYPIC_SHOWN) wolf->StartDeath();
        for (int i = 0; i < COMBAT_PARTY_PANELS; ++i) {
            CCombatRolePic* p = ui->GetPanel(i);
            if (p->GetId() < 1 || !p->GetNumber(SLIDER_HP_LOSS)->IsHidden() || !p->GetNumber(SLIDER_HP_GAIN)->IsHidden())
                continue;
            p->SaveRestore(1);
            p->SetHP(p->GetHP() == p->GetMaxHP() ? p->GetMaxHP() / 2 : p->GetMaxHP());
            p->ShowHPChange();
        }
        if (!ui->GetAttackAni() || ui->IsAnimationEnded() || ui->GetAttackAni()->IsStopped())
            ui->LoadAttackAni("GFC000", 320, 200);
        // The bubble closes once its text has been typed to the end.
        CTalkDialog* speech = ui->GetSpeech();
        if (!speech->IsFinished()) typed = true;
        if (speech->GetChosenBubble()->GetState() == UIDS_CLOSED) {
            typed = false;
            ui->Speak(lord->GetId(), kSpeech);
        } else if (typed && speech->IsFinished()) {
            ui->CloseSpeech();
        }
    }

    benchdisplay::Display display;
    std::string dir;
    std::filesystem::path previous;
    CHumanQueue party;
    CCombatUI* ui = nullptr;
    CCombatEnemyPic *lord = nullptr, *bandit = nullptr, *wolf = nullptr;
    bool typed = false;
    bool ok = false;
};

void BM_BattleFrame(benchmark::State& state) {
    Battle battle;
    if (!battle.ok) {
        state.SkipWithError("the battle could not be made");
        return;
    }
    const double copy = FrameCopyNanoseconds();
    std::vector<double> frames;
    // Frames in which each part was under way, so a scene that stopped shows in the counters.
    double shaking = 0, fading = 0, typing = 0, playing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        battle.KeepGoing();
        const int wolfState = battle.wolf->GetPicture()->GetState();
        fading += wolfState == ENEMYPIC_FADEIN || wolfState == ENEMYPIC_FADEOUT;
        shaking += battle.bandit->GetPicture()->GetState() == ENEMYPIC_SHAKE;
        typing += !battle.ui->GetSpeech()->IsFinished();
        playing += !battle.ui->GetAttackAni()->IsStopped();
        state.ResumeTiming();
        const double start = NowNanoseconds();
        battle.Frame();
        frames.push_back(NowNanoseconds() - start);
    }
    const double n = frames.empty() ? 1 : double(frames.size());
    state.counters["shaking"] = shaking / n;
    state.counters["fading"] = fading / n;
    state.counters["typing"] = typing / n;
    state.counters["animating"] = playing / n;
    std::sort(frames.begin(), frames.end());
    state.counters["median_frame_copies"] = frames.empty() ? 0 : frames[frames.size() / 2] / copy;
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
