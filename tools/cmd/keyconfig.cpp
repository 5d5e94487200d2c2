// Writes the key map KeyConfig.cfg; without options, the game's defaults.
#include "lib/command.h"
#include "lib/desc_text.h"
#include "lib/keyconfig_writer.h"

static void Fill(std::array<std::int32_t, 7>& slots, const std::string& list, const char* what) {
    const auto parts = kt::SplitList(list);
    if (parts.size() != 7) throw kt::UsageError(std::string(what) + " needs seven values");
    for (int i = 0; i < 7; ++i) slots[i] = static_cast<std::int32_t>(kt::ParseInt(parts[i], what));
}

static void Body(std::vector<std::string>& args) {
    kt::KeyConfigDesc keys;
    std::string value;
    if (kt::TakeOption(args, "keys", value)) Fill(keys.scanCodes, value, "--keys");
    if (kt::TakeOption(args, "buttons", value)) Fill(keys.joystick, value, "--buttons");
    if (kt::TakeOption(args, "device", value)) {
        if (value == "keyboard")
            keys.device = kt::kKeyDeviceKeyboard;
        else if (value == "mouse")
            keys.device = kt::kKeyDeviceMouse;
        else if (value.rfind("joystick", 0) == 0)
            keys.device = kt::kKeyDeviceJoystick0 + static_cast<std::int32_t>(kt::ParseInt(value.substr(8), "--device"));
        else
            throw kt::UsageError("--device is keyboard, mouse or joystickN");
    }
    if (args.size() != 1) throw kt::UsageError("one output file is needed");
    kt::WriteOrThrow(args[0], kt::MakeKeyConfig(keys));
}

int main(int argc, char** argv) {
    return kt::RunCommand(argc, argv,
                          "[--device keyboard|mouse|joystickN] [--keys L,R,U,D,OK,CANCEL,SPACE] "
                          "[--buttons L,R,U,D,OK,CANCEL,SPACE] OUT.cfg",
                          Body);
}
