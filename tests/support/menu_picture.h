// The start menu's own picture and the menu INI that names it, in the current folder:
// without it the game cannot build its start menu and closes. Its lists may be missing
// (the menu still answers keys).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/bmpbag_writer.h"
#include "lib/ini_writer.h"
#include "platform/files.h"

namespace testsupport {

inline void WriteStartMenuPicture() {
    std::filesystem::create_directories("Pictures");
    kt::BmpBagDesc bag;
    bag.pictures.push_back({"menu\\start\\StartBK.bmp", kt::Picture(640, 480, kt::Rgb{30, 30, 30})});
    ASSERT_TRUE(kt::WriteBmpBag("Pictures/bitmap.gd", bag));
    kt::IniDoc menu;
    menu.Add("START_BMP").Add("NAME", "menu\\start\\StartBK.bmp");
    ASSERT_TRUE(kt::WriteIni("Pictures/QEL_Menu.INI", menu));
    plat::FlushPathCache();
}

}  // namespace testsupport
