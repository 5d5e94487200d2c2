// The world map's data, its INI file and its drawing.
#include "world/worldmap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "platform/gdi.h"
#include "core/effect.h"
#include "core/random.h"
#include "tools/zestring.h"

namespace {

// A COLORREF holds its bytes as 0x00BBGGRR, so this value is blue, not red; the way colour below
// it is green.
const COLORREF kLineColor = 0xFF0000;
const COLORREF kWayColor = 0xFF00;
const int kPenWidth = 3;
const int kScreenW = 640;
const int kScreenH = 480;

// Takes the target as an array so its size N comes from the type. Longer text is cut to N - 1
// characters and the result is still ended by a 0. The source must be a real string, not null.
template <size_t N>
void CopyCut(char (&to)[N], const char* from) {
    std::snprintf(to, N, "%s", from);
}

// A whole decimal number and nothing else (blanks before it allowed).
bool ParseInt(const char* text, int32_t* out) {
    // strtol sets errno on overflow but never clears it, so a value left by an earlier call would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Refuses text without digits, anything left after the number ("12 " fails on its trailing
    // blank) and values beyond 32 bits. The explicit limits matter where long has 64 bits, since
    // strtol then reports no overflow for 3000000000.
    if (end == text || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// "x,y": two integers of at most 8 characters each.
bool ParsePair(const char* text, int32_t* a, int32_t* b) {
    // The count is tested first, so "5" and "1,2,3" are both refused instead of being read in
    // part.
    if (GetSegmentCount(text, ',') != 2) return false;
    char first[32] = {}, second[32] = {};
    GetSegment(text, first, sizeof first, 0, ',');
    GetSegment(text, second, sizeof second, 1, ',');
    // A field longer than 8 characters would be cut into another number.
    if (std::strlen(first) > 8 || std::strlen(second) > 8) return false;
    // With "12,x" the first number is already stored in a when the second fails, so a caller must
    // use neither value after a false result.
    return ParseInt(first, a) && ParseInt(second, b);
}

}  // namespace

// What the file holds, read whole before anything of the map changes.
struct CWorldMap::FileData {
    // The numbered arrays here are filled from index 1, as the keys in the file are. Slot 0 stays
    // empty; for the role animations it later takes the default figure.
    char szPicPak[64], szAniPak[64], szSoundPak[64];
    char szDefaultPointAni[64], szSelectAni[64], szDefaultRoleAni[64];
    char szRoleAni[WMAP_ROLEANIS][64];
    char szBGMusic[64], szBackground[64], szNameDialog[64];
    char szBGAni[WMAP_BGANIS][64];
    POINT BGAniPos[WMAP_BGANIS];
    int nBGAni;
    char szTopAni[WMAP_TOPANIS][64];
    POINT TopAniPos[WMAP_TOPANIS];
    int nTopAni;
    struct Point {
        char szName[32];
        int32_t x, y, nVisible;
        char szEntryAni[64];
        char szConnectedMap[64];
        int32_t nSceneEntry, nCanEnter;
    } Points[WMAP_POINTS];
    // One more than the number of places: they are 1 to nSceneNum - 1, so five places give 6.
    // nLines, nBGAni and nTopAni are plain counts.
    int nSceneNum;
    WMAP_Line Lines[WMAP_LINES];
    int nLines;
    // Each row lists the places joined to one place and ends with a 0. The extra column keeps room
    // for that 0 when a place has the full WMAP_NEIGHBOURS lines.
    int32_t Neighbours[WMAP_POINTS][WMAP_NEIGHBOURS + 1];
};

// Leaves an empty map that Load fills. m_nSceneNum starts at 1, which means no places, so loops
// from 1 up to it do nothing.
CWorldMap::CWorldMap()
    : m_pMusic(nullptr),
      m_bNameShown(0),
      m_nNameWidth(0),
      m_nNameHeight(0),
      m_nEnter(0),
      m_nCursorX(0),
      m_nCursorY(0),
      m_nCursorStep(5),
      m_nStepCount(0),
      m_nSnapX(0),
      m_nSnapY(0),
      m_nPrevX(0),
      m_nPrevY(0),
      m_nLastX(0),
      m_nLastY(0),
      m_nSelected(0),
      m_HotRect{},
      m_Way{},
      m_nWayRow(-1),
      m_bWayFound(0),
      m_bBusy(0),
      m_nTravel(0),
      m_nOnPoint(1),
      m_nWayStep(0),
      m_dT(0),
      m_nFrame(0),
      m_nReady(0),
      m_nBGAniNum(0),
      m_nTopAniNum(0),
      m_Lines{},
      m_LineDrawn{},
      m_Neighbours{},
      m_szPicPak{},
      m_szAniPak{},
      m_szSoundPak{},
      m_szDefaultPointAni{},
      m_szSelectAni{},
      m_szDefaultRoleAni{},
      m_szBGMusic{},
      m_szBackground{},
      m_szNameDialog{},
      m_nSceneNum(1),
      m_nHotScene(1),
      m_nRoleAni(0),
      m_nRoleX(0),
      m_nRoleY(0),
      m_nBackX(0),
      m_nBackY(0),
      m_nLineNum(0),
      m_bPointAniLoaded{} {
    RandomInit();
    for (WMAP_Point& p : m_Points) {
        p.szName[0] = 0;
        p.x = p.y = p.nShown = 0;
        p.szEntryAni[0] = 0;
        p.szConnectedMap[0] = 0;
        p.nSceneEntry = p.nCanEnter = 0;
    }
    auto clear = [](WMAP_AniRecord* r, int n) {
        for (int i = 0; i < n; ++i) {
            r[i].szName[0] = 0;
            r[i].x = r[i].y = 0;
        }
    };
    clear(m_BGAni, WMAP_BGANIS);
    clear(m_TopAni, WMAP_TOPANIS);
    clear(m_RoleAni, WMAP_ROLEANIS);
}

CWorldMap::~CWorldMap() {
    // The panel is a member that m_UI was given by address, so it is taken out of the list before
    // it is destroyed.
    m_UI.RemoveWidget(&m_NameDialog);
    m_NameDialog.Destroy();
    // Stays null when Load was not called or failed before its last steps, so the music device is
    // closed only if it was made.
    if (m_pMusic != nullptr) {
        m_pMusic->Stop();
        m_pMusic->Close();
        delete m_pMusic;
        m_pMusic = nullptr;
    }
    m_Background.Release();
    m_Font.Release();
}

// ---------------------------------------------------------------- the file

namespace {

// Reports one fault of the file: which file, section and key, and what is wrong.
void FileError(const char* file, const char* section, const char* key, const char* what) {
    char text[400];
    if (key != nullptr)
        std::snprintf(text, sizeof text, "%s [%s] %s: %s", file, section, key, what);
    else
        std::snprintf(text, sizeof text, "%s [%s]: %s", file, section, what);
    MAP_PrintError(text);
}

// Builds the key of entry n, so "RoleAni" and 3 give "RoleAni3".
void Numbered(char* key, size_t size, const char* name, int n) { std::snprintf(key, size, "%s%d", name, n); }

}  // namespace

// Reads the sections in a fixed order because later ones lean on earlier ones: places take their
// default animation from [Pictures], and lines are checked against the number of places. It writes
// only to d and stops at the first fault. d must arrive cleared, since unfilled slots and the 0
// that ends each neighbour row rely on it.
bool CWorldMap::ReadFile(CIniFile& ini, const char* file, FileData& d) {
    char key[64], value[128];
    auto section = [&](const char* name) {
        char buf[130];
        CopyCut(buf, name);
        if (ini.ReadSection(buf)) return true;
        FileError(file, name, nullptr, "section missing");
        return false;
    };
    auto text = [&](const char* k, char* out, int size) { return ini.ReadLine(k, out, size) != 0; };

    if (!section("Package")) return false;
    text("UsePicPak", d.szPicPak, sizeof d.szPicPak);
    text("UseAniPak", d.szAniPak, sizeof d.szAniPak);
    text("UseSoundEffectPak", d.szSoundPak, sizeof d.szSoundPak);

    if (!section("Pictures")) return false;
    text("ReachablePointDefaultAni", d.szDefaultPointAni, sizeof d.szDefaultPointAni);
    text("SelectPointAni", d.szSelectAni, sizeof d.szSelectAni);
    // Slot 0 is left empty on purpose: SetUpGraphics puts the default figure into a chosen slot
    // that has no name.
    for (int n = 1; n <= 5; ++n) {
        Numbered(key, sizeof key, "RoleAni", n);
        text(key, d.szRoleAni[n], sizeof d.szRoleAni[n]);
    }
    text("DefaultRoleAni", d.szDefaultRoleAni, sizeof d.szDefaultRoleAni);

    if (!section("BackGround")) return false;
    text("BGMusic", d.szBGMusic, sizeof d.szBGMusic);
    text("BackGroundPic", d.szBackground, sizeof d.szBackground);
    text("SceneNameDialog", d.szNameDialog, sizeof d.szNameDialog);
    // Background animations 1..9, then top animations 1..4, each with its position.
    auto anis = [&](const char* name, const char* posName, char (*names)[64], POINT* pos, int limit, int* count) {
        // Reading ends at the first missing number, so with BGAni1, BGAni2 and BGAni4 only two are
        // taken. The loop goes one number past the limit to tell a full list from one that is too
        // long.
        int n = 1;
        for (;; ++n) {
            // The name goes to a local buffer first, because at n = limit + 1 there is no slot for
            // it in names.
            char nameBuf[64] = {};
            Numbered(key, sizeof key, name, n);
            if (!text(key, nameBuf, sizeof nameBuf)) break;
            if (n > limit) {
                FileError(file, "BackGround", key, "too many animations");
                return false;
            }
            std::memcpy(names[n], nameBuf, sizeof nameBuf);
            Numbered(key, sizeof key, posName, n);
            // An animation without a position key is accepted and stays at 0,0 from the cleared
            // block.
            if (text(key, value, sizeof value)) {
                int32_t x, y;
                if (!ParsePair(value, &x, &y)) {
                    FileError(file, "BackGround", key, "not two integers");
                    return false;
                }
                pos[n] = POINT{x, y};
            }
        }
        *count = n - 1;
        return true;
    };
    if (!anis("BGAni", "BGAniPos", d.szBGAni, d.BGAniPos, WMAP_BGANIS - 1, &d.nBGAni)) return false;
    if (!anis("TopAni", "TopAniPos", d.szTopAni, d.TopAniPos, WMAP_TOPANIS - 1, &d.nTopAni)) return false;

    if (!section("ReachablePoint")) return false;
    int n = 1;
    for (;; ++n) {
        FileData::Point p{};
        Numbered(key, sizeof key, "Name", n);
        text(key, p.szName, sizeof p.szName);
        Numbered(key, sizeof key, "Pos", n);
        // The position key decides whether a place exists. A name without one ends the list, and
        // whatever follows under higher numbers is not read.
        if (!text(key, value, sizeof value)) break;
        if (n >= WMAP_POINTS) {
            FileError(file, "ReachablePoint", key, "more than 29 places");
            return false;
        }
        if (!ParsePair(value, &p.x, &p.y)) {
            FileError(file, "ReachablePoint", key, "not two integers");
            return false;
        }
        // The edges themselves pass, so 640,480 is a valid place. A coordinate of 0 passes too,
        // but ReadChecked refuses it for the place where the party stands.
        if (p.x < 0 || p.x > kScreenW || p.y < 0 || p.y > kScreenH) {
            FileError(file, "ReachablePoint", key, "outside 0..640 x 0..480");
            return false;
        }
        Numbered(key, sizeof key, "VisibleFlag", n);
        ini.ReadInt(key, &p.nVisible);
        Numbered(key, sizeof key, "EntryAni", n);
        if (!text(key, p.szEntryAni, sizeof p.szEntryAni)) CopyCut(p.szEntryAni, d.szDefaultPointAni);
        Numbered(key, sizeof key, "ConnectedMap", n);
        text(key, p.szConnectedMap, sizeof p.szConnectedMap);
        Numbered(key, sizeof key, "ToSceneEntry", n);
        ini.ReadInt(key, &p.nSceneEntry);
        Numbered(key, sizeof key, "IfCanGoIn", n);
        ini.ReadInt(key, &p.nCanEnter);
        // Places that cannot be entered skip these checks, so their target may be empty or out of
        // range.
        if (p.nCanEnter > 0) {
            // An enterable place must lead somewhere the scene can put the party.
            const bool toWorld = std::strstr(p.szConnectedMap, "WorldMap") != nullptr;
            // When the target name contains "WorldMap", the entry is a place number on that map
            // and starts at 1. For other targets it is an entry number from 0 to 19.
            const int lo = toWorld ? 1 : 0, hi = toWorld ? WMAP_POINTS - 1 : 19;
            if (p.szConnectedMap[0] == 0) {
                Numbered(key, sizeof key, "ConnectedMap", n);
                FileError(file, "ReachablePoint", key, "missing for a place that can be entered");
                return false;
            }
            if (p.nSceneEntry < lo || p.nSceneEntry > hi) {
                Numbered(key, sizeof key, "ToSceneEntry", n);
                FileError(file, "ReachablePoint", key, toWorld ? "outside 1..29" : "outside 0..19");
                return false;
            }
        }
        // Stored only after every check has passed; the array is indexed by the number in the key.
        d.Points[n] = p;
    }
    // n is the first number without a position, so Pos1 to Pos5 leave 6 here.
    d.nSceneNum = n;

    if (!section("Lines")) return false;
    int counts[WMAP_POINTS] = {};
    for (n = 1;; ++n) {
        Numbered(key, sizeof key, "Line", n);
        if (!text(key, value, sizeof value)) break;
        if (n > WMAP_FILE_LINES) {
            FileError(file, "Lines", key, "more than 29 lines");
            return false;
        }
        int32_t a, b;
        if (!ParsePair(value, &a, &b)) {
            FileError(file, "Lines", key, "not two integers");
            return false;
        }
        // Uses nSceneNum, so the places must have been read before the lines. Place 0 is refused
        // because 0 marks the end of a neighbour row.
        if (a < 1 || a >= d.nSceneNum || b < 1 || b >= d.nSceneNum) {
            FileError(file, "Lines", key, "names a place not read");
            return false;
        }
        if (a == b) {
            FileError(file, "Lines", key, "joins a place to itself");
            return false;
        }
        // A line counts at both of its ends, and a repeated line counts again. This limit is what
        // keeps the neighbour rows built below within bounds, with their last 0 intact.
        if (++counts[a] > WMAP_NEIGHBOURS || ++counts[b] > WMAP_NEIGHBOURS) {
            FileError(file, "Lines", key, "more than 9 lines at one place");
            return false;
        }
        d.Lines[n] = WMAP_Line{a, b};
    }
    d.nLines = n - 1;
    // Neighbours of each place in line order, whether the line is drawn or not.
    for (int p = 1; p < WMAP_POINTS; ++p) {
        int k = 0;
        // Lines "1,2", "3,1" and "1,4" give place 1 the row 2, 3, 4, 0. No line joins a place to
        // itself, so one line adds at most one entry to a row.
        for (int l = 1; l <= d.nLines; ++l) {
            if (d.Lines[l].a == p) d.Neighbours[p][k++] = d.Lines[l].b;
            else if (d.Lines[l].b == p) d.Neighbours[p][k++] = d.Lines[l].a;
        }
    }
    return true;
}

// The one set of checks that CheckFile and Load share, so both judge a file in the same way. d may
// be partly filled when it returns false.
bool CWorldMap::ReadChecked(CIniFile& ini, int hotScene, const char* iniName, FileData& d) {
    if (iniName == nullptr || !ini.OpenFileRead(iniName)) {
        MAP_PrintError("Open world map error!");
        return false;
    }
    DEBUG_Assert(hotScene > 0);
    // The result is kept until the file is closed, so a faulty file is closed as well.
    const bool read = ReadFile(ini, iniName, d);
    ini.CloseFile();
    if (!read) return false;
    // With five places nSceneNum is 6, so 5 is accepted and 6 refused. This must come before the
    // next test, which uses hotScene as an index.
    if (hotScene < 1 || hotScene >= d.nSceneNum) {
        char what[64];
        std::snprintf(what, sizeof what, "the party's place %d is not among the %d places", hotScene, d.nSceneNum - 1);
        FileError(iniName, "ReachablePoint", "Pos", what);
        return false;
    }
    if (d.Points[hotScene].x < 1 || d.Points[hotScene].y < 1) {
        MAP_PrintError("INI file write error at section [ReachablePoint] section");
        return false;
    }
    return true;
}

// Tries a file with its own reader and a scratch block, so a map already loaded keeps its data.
// Only the INI file is judged: Load can still fail afterwards on the background or the name panel
// picture.
bool CWorldMap::CheckFile(int hotScene, const char* iniName) {
    CIniFile ini;
    // A new block is cleared: every name empty, every number 0.
    FileData* d = static_cast<FileData*>(MEM_ALLOC(sizeof(FileData)));
    const bool ok = ReadChecked(ini, hotScene, iniName, *d);
    MEM_FREE(d);
    return ok;
}

// Returns 1 when the map is ready and 0 otherwise. A file that fails the checks leaves the map's
// data as it was. A failure in SetUpGraphics comes after TakeFile has replaced that data.
int CWorldMap::Load(const int32_t* flags, int roleAni, int hotScene, const char* iniName) {
    // A new block is cleared: every name empty, every number 0.
    FileData* d = static_cast<FileData*>(MEM_ALLOC(sizeof(FileData)));
    if (!ReadChecked(m_Ini, hotScene, iniName, *d)) {
        MEM_FREE(d);
        return 0;
    }
    TakeFile(*d, flags, roleAni, hotScene);
    MEM_FREE(d);
    return SetUpGraphics(iniName) ? 1 : 0;
}

// Copies checked data into the map and cannot fail. flags, when given, is indexed by place number
// and must reach WMAP_POINTS - 1; null hides all places and lines.
void CWorldMap::TakeFile(const FileData& d, const int32_t* flags, int roleAni, int hotScene) {
    CopyCut(m_szPicPak, d.szPicPak);
    CopyCut(m_szAniPak, d.szAniPak);
    CopyCut(m_szSoundPak, d.szSoundPak);
    m_nRoleAni = roleAni;
    CopyCut(m_szDefaultPointAni, d.szDefaultPointAni);
    CopyCut(m_szSelectAni, d.szSelectAni);
    for (int i = 0; i < WMAP_ROLEANIS; ++i) CopyCut(m_RoleAni[i].szName, d.szRoleAni[i]);
    CopyCut(m_szDefaultRoleAni, d.szDefaultRoleAni);
    CopyCut(m_szBGMusic, d.szBGMusic);
    CopyCut(m_szBackground, d.szBackground);
    CopyCut(m_szNameDialog, d.szNameDialog);
    for (int i = 0; i < WMAP_BGANIS; ++i) {
        CopyCut(m_BGAni[i].szName, d.szBGAni[i]);
        m_BGAni[i].x = d.BGAniPos[i].x;
        m_BGAni[i].y = d.BGAniPos[i].y;
    }
    m_nBGAniNum = d.nBGAni;
    for (int i = 0; i < WMAP_TOPANIS; ++i) {
        CopyCut(m_TopAni[i].szName, d.szTopAni[i]);
        m_TopAni[i].x = d.TopAniPos[i].x;
        m_TopAni[i].y = d.TopAniPos[i].y;
    }
    m_nTopAniNum = d.nTopAni;
    m_nHotScene = hotScene;
    for (int i = 0; i < WMAP_POINTS; ++i) {
        const FileData::Point& f = d.Points[i];
        WMAP_Point& p = m_Points[i];
        CopyCut(p.szName, f.szName);
        p.x = f.x;
        p.y = f.y;
        p.nShown = f.nVisible;
        CopyCut(p.szEntryAni, f.szEntryAni);
        CopyCut(p.szConnectedMap, f.szConnectedMap);
        p.nSceneEntry = f.nSceneEntry;
        p.nCanEnter = f.nCanEnter;
    }
    m_nSceneNum = d.nSceneNum;
    std::memcpy(m_Lines, d.Lines, sizeof m_Lines);
    m_nLineNum = d.nLines;
    std::memcpy(m_Neighbours, d.Neighbours, sizeof m_Neighbours);

    // The story decides which places show: the scene's flag replaces the file's. A place
    // the file does not hold shows nowhere, whatever its flag.
    for (int i = 1; i < WMAP_POINTS; ++i) {
        // Only 1 and 2 count as shown; another value becomes 0. For a file with five places, flags
        // 6 and up have no effect.
        const int32_t f = flags != nullptr ? flags[i] : 0;
        m_Points[i].nShown = i < m_nSceneNum && (f == 1 || f == 2) ? f : 0;
    }
    for (int l = 1; l <= WMAP_FILE_LINES; ++l) {
        const WMAP_Line& line = m_Lines[l];
        // m_LineDrawn counts from 0 while m_Lines counts from 1. Both ends need flag 1 exactly:
        // with flags 1 and 2 both places are shown, but the line between them is not drawn.
        m_LineDrawn[l - 1] = l <= m_nLineNum && flags != nullptr && flags[line.a] == 1 && flags[line.b] == 1;
    }
    const WMAP_Point& here = m_Points[m_nHotScene];
    // The current, previous, last and snapped cursor positions all start at the party's place, so
    // they agree before the first move.
    m_nCursorX = m_nPrevX = m_nLastX = m_nSnapX = here.x;
    m_nCursorY = m_nPrevY = m_nLastY = m_nSnapY = here.y;
}

// Loads one animation by name. An empty name is passed over silently, and a failure is only
// reported: the map still opens without that animation.
void CWorldMap::LoadAni(CBmpAni& ani, const char* name, const char* what) {
    if (name[0] == 0) return;
    char text[200];
    if (m_szAniPak[0] == 0) {
        // Nothing to load it from: a file without "UseAniPak" shows no animations.
        std::snprintf(text, sizeof text, "%s %s: no UseAniPak", what, name);
        MAP_PrintError(text);
        return;
    }
    if (ani.Load(m_szAniPak, name, 0)) return;
    std::snprintf(text, sizeof text, "%s %s not in %s", what, name, m_szAniPak);
    MAP_PrintError(text);
}

// Needs the names and numbers that TakeFile stored. Only a missing background or name panel makes
// it fail; missing animations and music are tolerated. m_nReady is set as the last step, so a
// failed run does not set it.
bool CWorldMap::SetUpGraphics(const char* iniName) {
    m_Font.Create("Misc\\font2.TTF", 22, 0x53AFD8, 0, "创艺简中圆", 1, 134, 0, 0, 0, 0);
    m_Font.SetSurface(DD_GetBackScreen());
    m_Pak.SetPak(m_szPicPak);
    const BYTE* rows = m_Pak.LoadBmp(m_szBackground);
    if (rows == nullptr || !m_Background.LoadBuffer(m_Pak.GetWidth(), m_Pak.GetHeight(), rows, FALSE, 0)) {
        char text[200];
        std::snprintf(text, sizeof text, "open background BMP pack path or BMP file name error! (%s in %s)",
                      m_szBackground, m_szPicPak);
        MAP_PrintError(text);
        return false;
    }
    m_nBackX = m_nBackY = 0;
    for (int i = 1; i <= m_nBGAniNum; ++i) LoadAni(m_BGAni[i].Ani, m_BGAni[i].szName, "BGAni");
    for (int i = 1; i < m_nSceneNum; ++i) {
        LoadAni(m_Points[i].EntryAni, m_Points[i].szEntryAni, "EntryAni");
        // LoadAni returns nothing, so the frame count tells whether the place has an animation to
        // show.
        m_bPointAniLoaded[i] = m_Points[i].EntryAni.GetFrameCount() > 0;
    }
    for (int i = 1; i <= m_nTopAniNum; ++i) LoadAni(m_TopAni[i].Ani, m_TopAni[i].szName, "TopAni");
    m_nRoleX = m_Points[m_nHotScene].x;
    m_nRoleY = m_Points[m_nHotScene].y;
    // The figure the scene asks for, or the default one when the file has none of that number.
    WMAP_AniRecord& role = m_RoleAni[m_nRoleAni >= 1 && m_nRoleAni <= 5 ? m_nRoleAni : 0];
    if (role.szName[0] == 0) CopyCut(role.szName, m_szDefaultRoleAni);
    LoadAni(role.Ani, role.szName, "RoleAni");
    LoadAni(m_SelectAni, m_szSelectAni, "SelectPointAni");
    m_rcCursorReach = RECT{0, 0, 0, 0};
    if (m_SelectAni.GetFrameCount() > 0) {
        const SIZE size = m_SelectAni.GetFrameSurface(0)->GetSize();
        const POINT hot = m_SelectAni.GetRecord().ptHotSpot[0];
        // These are distances from the hot spot to the four edges of the first frame, not a
        // position. A 40 x 30 frame with its hot spot at 10,5 gives 10, 5, 30, 25. Negative
        // distances, from a hot spot outside the frame, become 0.
        m_rcCursorReach = RECT{std::max<LONG>(0, hot.x), std::max<LONG>(0, hot.y), std::max<LONG>(0, size.cx - hot.x),
                               std::max<LONG>(0, size.cy - hot.y)};
    }
    for (int i = 1; i < WMAP_POINTS; ++i) {
        const WMAP_Point& p = m_Points[i];
        // A square centred on the place. Hidden places get an empty rectangle, which holds no
        // point.
        m_HotRect[i] = p.nShown == 1 || p.nShown == 2
                           ? RECT{p.x - WMAP_HOT_RADIUS, p.y - WMAP_HOT_RADIUS, p.x + WMAP_HOT_RADIUS, p.y + WMAP_HOT_RADIUS}
                           : RECT{0, 0, 0, 0};
    }
    if (m_NameDialog.Create(m_szNameDialog, FALSE, DDSURF_SYSTEMMEMORY)) {
        m_NameDialog.SetFrameCount(1);
        m_NameDialog.SetOpenStyle(UIDS_SHOW);
        m_NameDialog.SetCloseStyle(UIDS_HIDE);
        m_NameDialog.SetPosition(100, 100);
        m_NameDialog.SetID(WMAP_NAME_DIALOG_ID);
        m_NameDialog.SetColorKey(0xFF00);
        // The size is kept because DrawNameDialog works out its text area from it.
        m_NameDialog.GetSize(&m_nNameWidth, &m_nNameHeight);
        m_UI.AddWidget(&m_NameDialog);
    } else {
        // Without its name panel the map cannot show where the cursor stands: it does not
        // open, and the scene stays where it was.
        char text[200];
        std::snprintf(text, sizeof text, "name dialog picture %s does not load (%s)", m_szNameDialog, iniName);
        MAP_PrintError(text);
        return false;
    }
    // Made only after the panel has loaded, so a map that does not open creates no music device.
    // If the music file fails to open, the device stays unused until the destructor deletes it.
    m_pMusic = ZE_NEW CDMDevice;
    if (m_pMusic->OpenFile(DD_GetMainWindow(), m_szBGMusic, FALSE) == 1) m_pMusic->Play();
    m_nReady = 1;
    return true;
}

// ---------------------------------------------------------------- drawing

void CWorldMap::Draw() {
    // Without a background, as before Load or after it failed on the picture, nothing is drawn at
    // all.
    if (!m_Background.IsCreated()) return;
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    // Drawn from back to front, so the order decides what covers what: the lines lie over the
    // background animations, the figure over the cursor, and the top animations over the name
    // panel too.
    m_Background.BltToBack(m_nBackX, m_nBackY);
    for (int i = 1; i <= m_nBGAniNum; ++i) m_BGAni[i].Ani.Play(m_BGAni[i].x, m_BGAni[i].y, back, true);
    DrawLines();
    m_SelectAni.Play(m_nSnapX, m_nSnapY, back, true);
    WMAP_AniRecord& role = m_RoleAni[m_nRoleAni >= 1 && m_nRoleAni <= 5 ? m_nRoleAni : 0];
    role.Ani.Play(m_nRoleX, m_nRoleY, back, true);
    DrawNameDialog();
    for (int i = 1; i <= m_nTopAniNum; ++i) m_TopAni[i].Ani.Play(m_TopAni[i].x, m_TopAni[i].y, back, true);
}

void CWorldMap::DrawLines() {
    // While this device context is held the surface cannot be blitted to, so it has to be released
    // before Draw goes on with the animations.
    HDC dc = DD_GetDCBackScreen();
    if (dc == nullptr) return;
    HPEN linePen = CreatePen(PS_SOLID, kPenWidth, kLineColor);
    HGDIOBJ old = SelectObject(dc, linePen);
    for (int l = 1; l <= m_nLineNum && l <= WMAP_FILE_LINES; ++l) {
        if (!m_LineDrawn[l - 1]) continue;
        const WMAP_Point& a = m_Points[m_Lines[l].a];
        const WMAP_Point& b = m_Points[m_Lines[l].b];
        // A place whose nShown is 2 ends no line here either, the same rule TakeFile applied to
        // the flags.
        if (a.nShown != 1 || b.nShown != 1) continue;
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
    const int32_t* way = GetWay();
    HPEN wayPen = nullptr;
    // The way is drawn only while a place other than the party's is selected. It comes after the
    // lines and so covers them where they run together.
    if (m_nHotScene != m_nSelected && way != nullptr) {
        wayPen = CreatePen(PS_SOLID, kPenWidth, kWayColor);
        SelectObject(dc, wayPen);
        // The way is a list of place numbers ended by 0: 2, 5, 3, 0 draws 2 to 5 and 5 to 3, then
        // stops. The index can reach WMAP_WAY_POINTS, so the list needs one element more than
        // that.
        for (int i = 0; i + 1 <= WMAP_WAY_POINTS && way[i] != 0 && way[i + 1] != 0; ++i) {
            MoveToEx(dc, m_Points[way[i]].x, m_Points[way[i]].y, nullptr);
            LineTo(dc, m_Points[way[i + 1]].x, m_Points[way[i + 1]].y);
        }
    }
    // GDI does not delete a pen properly while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(linePen);
    if (wayPen != nullptr) DeleteObject(wayPen);
    ReleaseDCBackScreen(dc);
}

const char* CWorldMap::GetNameText() const {
    // A selection out of range falls back to place 0. ReadFile never fills that place and its
    // nCanEnter is 0, so the text for "cannot enter" is returned. The result points to the map's
    // own data or to a literal and must not be freed.
    const WMAP_Point& p = m_Points[m_nSelected >= 0 && m_nSelected < WMAP_POINTS ? m_nSelected : 0];
    return p.nCanEnter >= 1 ? p.szName : "无法进入";
}

void CWorldMap::DrawNameDialog() {
    if (!m_NameDialog.IsCreated()) return;
    // A dialog closed since the last frame still needs its closing step, or it would never
    // open again.
    if (!m_bNameShown && m_NameDialog.GetState() == UIDS_CLOSED) return;
    m_NameDialog.Update(0);
    if (!m_bNameShown) return;
    const POINT at = m_NameDialog.GetPosition();
    // The text area is the panel less its border. A 200 x 50 panel at 100,100 gives 115, 111, 290,
    // 140.
    const RECT rc{at.x + 15, at.y + 11, at.x + m_nNameWidth - 10, at.y + m_nNameHeight - 10};
    m_Font.DrawTextRect(GetNameText(), rc, 22, static_cast<COLORREF>(-1), 1);
}
