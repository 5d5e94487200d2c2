#include "gen/sysmenu_art.h"

#include <stdexcept>

namespace demo {

namespace {

const Col kGold = Rgb(236, 200, 110);

// A dark rounded panel with a gold frame, its corners clear.
Canvas Panel(int w, int h) {
    Canvas c(w, h);
    c.RoundRect(1, 1, w - 1, h - 1, 12, Rgb(14, 16, 40, 0.94f));
    c.RoundFrame(1.5, 1.5, w - 1.5, h - 1.5, 12, 2, Rgb(236, 200, 110, 0.75f));
    return c;
}

// A panel with a headings' band along its top.
Canvas HeadedPanel(int w, int h) {
    Canvas c = Panel(w, h);
    c.Line({12, 36}, {static_cast<double>(w - 12), 36}, 1, Rgb(236, 200, 110, 0.6f));
    return c;
}

Canvas SystemBackground(const ArtFonts& f) {
    Canvas c = MenuBackground(f);
    c.FillRect(0, 0, 640, 480, Rgb(8, 10, 30, 0.35f));
    c.RoundRect(12, 356, 628, 470, 10, Rgb(10, 12, 32, 0.6f));
    return c;
}

// The status page's portrait: head and shoulders, 80 x 80.
Canvas BigHead(int id) {
    Canvas c(80, 80);
    const MemberLook& look = MemberLookOf(id);
    const Col skin = look.skin, hair = look.hair, cloth = look.cloth;
    c.FillEllipse(40, 78, 34, 18, cloth);
    c.FillEllipse(40, 40, 22, 25, skin);
    c.FillEllipse(40, 22, 25, 13, hair);
    if (id != 1) c.FillRect(16, 22, 22, 62, hair), c.FillRect(58, 22, 64, 62, hair);
    c.FillEllipse(32, 42, 3, 3.5, Rgb(30, 20, 20));
    c.FillEllipse(48, 42, 3, 3.5, Rgb(30, 20, 20));
    c.Line({34, 55}, {46, 55}, 1.5, Rgb(170, 80, 70));
    c.RoundFrame(1, 1, 79, 79, 8, 1.5, kGold);
    return c;
}

}  // namespace

void AddSystemMenuPictures(kt::BmpBagDesc& bag, const std::vector<std::string>& names, const ArtFonts& fonts) {
    if (names.size() != 19) throw std::invalid_argument("QEL_Menu.ini: SYSTEM_BMP needs nineteen NAME keys");
    const kt::Picture pictures[19] = {
        SystemBackground(fonts).ToPicture(),  // the menu's picture
        Panel(140, 310).ToSprite(),           // main list: 9 rows of 30 + 2
        MenuListRows(120, 30).ToSprite(),
        Panel(204, 330).ToSprite(),  // item page: 10 rows of 30 + 1
        MenuListRows(184, 30).ToSprite(),
        Panel(450, 330).ToSprite(),  // mission page
        MenuListRows(430, 30).ToSprite(),
        HeadedPanel(450, 330).ToSprite(),  // recipe page: headings, then 9 rows from y 40
        MenuListRows(430, 30).ToSprite(),
        Panel(240, 160).ToSprite(),  // equipment page: 4 rows of 32 + 4 from x 70
        MenuListRows(160, 32).ToSprite(),
        Panel(250, 165).ToSprite(),  // description box
        Panel(370, 76).ToSprite(),   // back-to-title question and its key hint
        Panel(450, 330).ToSprite(),  // status page
        MenuListRows(200, 26).ToSprite(),
        MenuListRows(300, 26).ToSprite(),
        Panel(220, 150).ToSprite(),  // try-mixing page
        MenuListRows(120, 26).ToSprite(),
        Panel(250, 250).ToSprite(),  // result box
    };
    for (size_t i = 0; i < names.size(); ++i) bag.pictures.push_back({names[i], pictures[i]});
    for (int id : {1, 2})
        bag.pictures.push_back({"menu\\RolePic\\bhead_" + std::to_string(id) + ".bmp", BigHead(id).ToSprite()});
}

}  // namespace demo
