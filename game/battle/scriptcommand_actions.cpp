// The battle commands that act on the battle logic and its screen.
#include "battle/scriptcommand.h"

namespace battlecmd {

int RandomAttack(const char*) { return 0; }
void HealthRole(const char*) {}
int Attack(const char*) { return 0; }
void Defend(const char*) {}
int ItemUse(const char*) { return 0; }
int Magic(const char*) { return 0; }
int Baowu(const char*) { return 0; }
void Animal(const char*) {}
void RunAway(const char*) {}
void AddEnemy(const char*) {}
void Speak(const char*) {}
void Message(const char*) {}
void GotItem(const char*) {}
void LostItem(const char*) {}

}  // namespace battlecmd
