// The inn, the shops and the party panels on the headless display: the menu fixture's
// data plus their pictures, INI sections and labels, an item database and a character
// file written by the data builders, the stock file, and a party made from the file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/hmn_writer.h"
#include "lib/itemdb_writer.h"
#include "menukit/menuini.h"
#include "menu_fixture.h"
#include "world/humanqueue.h"
#include "world/itemlist.h"

namespace tradetest {

using namespace menutest;

// These fills tell the role pictures apart in a pixel read: kPanelColour fills bk0 to bk3,
// kActiveColour act0 to act3, kBarColour the hp bar and kGreen the text picture.
inline const kt::Rgb kGreen{0, 255, 0};
inline const kt::Rgb kPanelColour{30, 60, 30};
inline const kt::Rgb kActiveColour{90, 30, 30};
inline const kt::Rgb kBarColour{220, 20, 20};

// Frame d of the floating numbers' digit strips: red 10 + 20 d, each kind its own blue;
// ten frames 10 pixels wide.
inline kt::Rgb DigitColour(int d, int kind) {
    // Red gives the digit and blue the strip, so one pixel identifies both: digit 3 of kind 2 is
    // {70, 100, 80}. The casts hold for d up to 12 and kind up to 6; beyond that a channel wraps
    // round.
    return kt::Rgb{static_cast<uint8_t>(10 + 20 * d), 100, static_cast<uint8_t>(40 * kind)};
}

// Item ids of the test database.
constexpr int kSword = 10001;     // weapon, price 100, bought back by the weapon shop
constexpr int kBlade = 10002;     // weapon, price 30, bought back by the food shop only
constexpr int kHat = 20001;       // head gear, weapon-shop trade kind but another category
constexpr int kJade = 50001;      // jade, price 25
constexpr int kPotion = 80001;    // food, price 10
constexpr int kRice = 80002;      // food, price 25

// The overrides supply pictures, INI sections, labels and data files, which have to agree: a
// picture name appears both in the bag and in a menu section, and an item id both in the database
// and in the stock. A test then calls MakeParty for its characters. A derived fixture changes the
// goods through MoreItems and WriteStock.
class TradeTest : public MenuTest {
protected:
    // Each name added here must match the NAME entries of MoreMenuSections letter for letter.
    void MorePictures(kt::BmpBagDesc& bag) override {
        auto add = [&](const std::string& name, kt::Picture pic) { bag.pictures.push_back({name, std::move(pic)}); };
        add("menu\\hotel\\bk.bmp", Plain(640, 480, {20, 20, 50}));
        add("menu\\hotel\\list.bmp", Plain(200, 150, {60, 40, 20}));
        add("menu\\hotel\\row.bmp", Stacked(160, 30, {kRowNormal, kRowSelected}));
        add("menu\\hotel\\thumb.bmp", Plain(10, 10, {200, 200, 200}));
        add("menu\\hotel\\prompt.bmp", Plain(250, 250, {50, 50, 80}));
        add("menu\\sale\\bk.bmp", Plain(640, 480, {25, 25, 25}));
        add("menu\\sale\\func.bmp", Plain(110, 130, {60, 40, 20}));
        add("menu\\sale\\funcrow.bmp", Stacked(90, 30, {kRowNormal, kRowSelected}));
        add("menu\\sale\\items.bmp", Plain(480, 260, {40, 40, 60}));
        add("menu\\sale\\itemrow.bmp", Stacked(460, 30, {kRowNormal, kRowSelected}));
        add("menu\\sale\\info.bmp", Plain(360, 26, {10, 10, 10}));
        add("menu\\sale\\money.bmp", Plain(200, 26, {10, 10, 10}));
        add("menu\\sale\\thumb.bmp", Plain(10, 10, {200, 200, 200}));
        for (int i = 0; i < 4; ++i) {
            add("menu\\role\\bk" + std::to_string(i) + ".bmp", Plain(150, 100, kPanelColour));
            add("menu\\role\\act" + std::to_string(i) + ".bmp", Plain(150, 100, kActiveColour));
        }
        add("menu\\role\\text.bmp", Plain(36, 14, kGreen));
        add("menu\\role\\hp.bmp", Plain(100, 8, kBarColour));
        add("menu\\role\\mp.bmp", Plain(100, 8, {20, 20, 220}));
        add("menu\\role\\rage.bmp", Plain(100, 8, {220, 220, 20}));
        add("menu\\role\\label.bmp", Plain(8, 10, {250, 250, 250}));
        // Narrow heads: the bars beside them stay in sight.
        add("menu\\RolePic\\head_1.bmp", Plain(8, 70, {200, 150, 100}));
        // One pixel taller than head_1, so the height alone tells the two heads apart.
        add("menu\\RolePic\\head_2.bmp", Plain(8, 71, {200, 150, 100}));
        for (int id = 3; id <= 5; ++id) add("menu\\RolePic\\head_" + std::to_string(id) + ".bmp", Plain(8, 60, {9, 9, 9}));
        add("menu\\blood\\RolePointer.bmp", Plain(64, 16, {255, 255, 255}));
        // The position in this list is the kind passed to DigitColour, so reordering the names
        // changes their blue: upblood has 0, poisonblood 160.
        const char* strips[] = {"upblood", "downblood", "upmagic", "downmagic", "poisonblood"};
        for (int kind = 0; kind < 5; ++kind) {
            kt::Picture strip(100, 12);
            // x / 10 turns a column into its digit frame: column 37 lies in frame 3 and gets red
            // 70.
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 100; ++x) strip.At(x, y) = DigitColour(x / 10, kind);
            add(std::string("menu\\blood\\") + strips[kind] + ".bmp", strip);
        }
    }

    void MoreMenuSections(kt::IniDoc& menu) override {
        auto& hotel = menu.Add("HOTEL_BMP");
        // With shortSections set, the first name still goes in because the section has no keys
        // yet, and the later ones are skipped. The sale section below follows the same rule.
        for (const char* n : {"menu\\hotel\\bk.bmp", "menu\\hotel\\list.bmp", "menu\\hotel\\row.bmp",
                              "menu\\hotel\\thumb.bmp", "menu\\hotel\\prompt.bmp"})
            if (!shortSections || hotel.keys.empty()) hotel.Add("NAME", n);
        auto& sale = menu.Add("SALE_BMP");
        for (const char* n : {"menu\\sale\\bk.bmp", "menu\\sale\\func.bmp", "menu\\sale\\funcrow.bmp",
                              "menu\\sale\\items.bmp", "menu\\sale\\itemrow.bmp", "menu\\sale\\info.bmp",
                              "menu\\sale\\money.bmp", "menu\\sale\\thumb.bmp"})
            if (!shortSections || sale.keys.empty()) sale.Add("NAME", n);
        // Returning before Add leaves SIGLE_ROLE out altogether, rather than present and empty;
        // the hotel and sale sections are already in.
        if (!panelSection) return;
        // The entries share one key, so only their order separates them: four backgrounds, four
        // active backgrounds, then text, the three bars and the label, 13 in all.
        auto& role = menu.Add("SIGLE_ROLE");
        for (int i = 0; i < 4; ++i) role.Add("NAME", "menu\\role\\bk" + std::to_string(i) + ".bmp");
        for (int i = 0; i < 4; ++i) role.Add("NAME", "menu\\role\\act" + std::to_string(i) + ".bmp");
        for (const char* n : {"menu\\role\\text.bmp", "menu\\role\\hp.bmp", "menu\\role\\mp.bmp",
                              "menu\\role\\rage.bmp", "menu\\role\\label.bmp"})
            role.Add("NAME", n);
    }

    void MoreStrings(kt::IniDoc& sheet) override {
        auto& s = sheet.Add("TRADE");
        for (const char* v : {"住宿", "存档", "离开"}) s.Add("HotelFucList", v);
        s.Add("HotelPrompt1", "住一晚要五十文钱，客官要住店吗？");
        s.Add("HotelPrompt2", "这一栏已有进度，要覆盖吗？");
        s.Add("HotelPrompt3", "存档失败！");
        for (const char* v : {"买", "卖", "离开"}) s.Add("SaleFucList", v);
        for (const char* v : {"物品", "价格", "库存", "持有"}) s.Add("SaleLabel", v);
    }

    // The order matters: the files are written first, then the path cache is flushed and the
    // global item list loaded from the new database. A failed ASSERT here leaves only this
    // function, skipping the steps after it.
    void WriteData() override {
        MenuTest::WriteData();
        kt::ItemDbDesc db;
        // Fields not set here keep the defaults of ItemDesc.
        auto item = [&](int id, const char* name, int price, int trade, const char* text) {
            kt::ItemDesc d;
            d.id = id;
            d.name = name;
            d.price = price;
            d.tradeKind = trade;
            d.shortText = text;
            db.items.push_back(d);
        };
        item(kSword, "青铜剑", 100, 0, "一把青铜剑");
        item(kBlade, "柴刀", 30, 7, "砍柴的刀");
        item(kHat, "草帽", 20, 0, "一顶草帽");
        item(kJade, "青玉", 25, 4, "一块青玉");
        item(kPotion, "止血草", 10, 7, "止血的草药");
        item(kRice, "大米", 25, 7, "一袋大米");
        // Extra items have to be added before the write below, or they would be missing from the
        // file and from g_ItemList.
        MoreItems(db);
        ASSERT_TRUE(kt::WriteItemDb("Object.QEL", db));

        std::vector<kt::RoleDesc> roles;
        for (int id = 1; id <= 5; ++id) {
            kt::RoleDesc r;
            r.id = id;
            r.name = "队员" + std::to_string(id);
            // Hit points follow the id, 30 for member 1 and 60 for member 2, so members can be
            // told apart by value.
            r.hp = 30 * id;
            r.maxHp = 100;
            r.mp = 5;
            r.maxMp = 10;
            r.maxRage = 100;
            roles.push_back(r);
        }
        ASSERT_TRUE(kt::WriteHmnFile("QEL.hmn", kt::HmnDesc{roles}));
        WriteStock();
        plat::FlushPathCache();
        // The list is global and outlives a single test, so it is emptied before loading.
        g_ItemList.Clear();
        g_ItemList.Load("Object.QEL");
    }

    virtual void MoreItems(kt::ItemDbDesc&) {}

    // TYPENUM must equal the number of ITEM lines in its section; an ITEM holds the item id and
    // then its stock. The hat is in no section. An override replaces the whole file.
    virtual void WriteStock() {
        kt::IniDoc stock;
        stock.Add("Weapons").Add("TYPENUM", "2").Add("ITEM", "10001 3").Add("ITEM", "10002 1");
        stock.Add("Jade").Add("TYPENUM", "1").Add("ITEM", "50001 2");
        stock.Add("Food").Add("TYPENUM", "2").Add("ITEM", "80001 5").Add("ITEM", "80002 1");
        ASSERT_TRUE(kt::WriteIni("Pictures/ItemSale.InI", stock));
    }

    // The party is freed only after the base teardown, since g_GameMenu may have been given its
    // raw pointer.
    void TearDown() override {
        MenuTest::TearDown();
        party.reset();
        g_ItemList.Clear();
    }

    // A party of the characters, with money and items, handed to the menu manager.
    CHumanQueue& MakeParty(std::vector<int> ids, int money, std::vector<std::pair<int, int>> items = {}) {
        // This frees the party of an earlier call, so a reference returned by that call must not
        // be used again.
        party.reset(new CHumanQueue);
        for (int id : ids) EXPECT_TRUE(party->AddMember(id));
        // AddMoney takes a difference, so the party ends with exactly the requested sum whatever a
        // new queue starts with: from 200, a request for 50 adds -150.
        party->AddMoney(money - party->GetMoney());
        for (auto [id, n] : items) party->AddItem(id, n, 0);
        // Without a menu manager the party is still built and returned, but a manager created
        // later has to be given it separately.
        if (g_GameMenu) g_GameMenu->SetParty(party.get());
        return *party;
    }

    // Both switches are read in MoreMenuSections, so a test must set them before that runs.
    bool panelSection = true;
    // HOTEL_BMP and SALE_BMP with their first name only.
    bool shortSections = false;
    // Owns the party; the menu manager and callers of MakeParty only borrow it.
    std::unique_ptr<CHumanQueue> party;
};

}  // namespace tradetest
