// The start menu's own picture and the menu INI that names it, in the current folder:
// without the INI the game says so and ends; without the picture it cannot build its start
// menu and closes. Its lists may be missing
// (the menu still answers keys).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/bmpbag_writer.h"
#include "core/stringsheet.h"
#include "lib/ini_writer.h"
#include "platform/files.h"

namespace testsupport {

// The menu INI alone: the start menu's picture named, and every other section that the
// start-up check asks for present with no picture (those menus are not opened); and a
// string sheet.
inline void WriteMenuIni() {
    std::filesystem::create_directories("Pictures");
    kt::IniDoc menu;
    menu.Add("START_BMP").Add("NAME", "menu\\start\\StartBK.bmp");
    for (const char* section : {"SAVE_BMP", "HOTEL_BMP", "SYSTEM_BMP", "SALE_BMP", "SIGLE_ROLE", "COMBAT_BMP"})
        menu.Add(section).Add("NAME", "");
    menu.Add("WORKGROUP").Add("TEXT", "");
    ASSERT_TRUE(kt::WriteIni("Pictures/QEL_Menu.INI", menu));
    // A string sheet with one label of each key the start-up looks for, so it does not
    // report the sheet missing or damaged.
    kt::IniDoc sheet;
    auto& section = sheet.Add("START");
    for (const char* key : CStringSheet::kNeeded) section.Add(key, key);
    ASSERT_TRUE(kt::WriteIni("Pictures/StringSheet.ini", sheet));
    plat::FlushPathCache();
}

// The menus' INI file and a picture pack that opens but holds no start-menu picture.
inline void WriteMenuPackWithout() {
    std::filesystem::create_directories("Pictures");
    kt::BmpBagDesc bag;
    bag.pictures.push_back({"menu\\Unused.bmp", kt::Picture(4, 4, kt::Rgb{30, 30, 30})});
    ASSERT_TRUE(kt::WriteBmpBag("Pictures/bitmap.gd", bag));
    WriteMenuIni();
}

inline void WriteStartMenuPicture() {
    std::filesystem::create_directories("Pictures");
    kt::BmpBagDesc bag;
    bag.pictures.push_back({"menu\\start\\StartBK.bmp", kt::Picture(640, 480, kt::Rgb{30, 30, 30})});
    ASSERT_TRUE(kt::WriteBmpBag("Pictures/bitmap.gd", bag));
    WriteMenuIni();
}

}  // namespace testsupport
