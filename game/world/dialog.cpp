#include "world/dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "draw/ddapi.h"
#include "core/cbmppak.h"
#include "core/gameglobals.h"
#include "tools/zestring.h"
#include "world/scriptcmd.h"

namespace {

constexpr int kGrowStep = 120;  // pixels of width a frame, opening and closing
constexpr int kCellsPerRow = 30;
constexpr int kCellsPerPage = 90;
constexpr int kRowsPerPage = 3;
constexpr int kCellWidth = 18;
constexpr int kRowHeight = 28;
constexpr int kTextLeft = 30;
constexpr int kTextTop = 30;
constexpr int kSpeakerRaise = 30;
constexpr DWORD kLevelMs = 80;
constexpr COLORREF kKeyRed = 0x0000FF;  // pure red, the box's transparent colour
constexpr COLORREF kWhite = 0xFFFFFF;
// A portrait's frame and its plate. The frame is the box picture's end strip, as high as the
// box, laid over the box's own end on the portrait's side: its borders run on from the box's
// at the same rows, so the box and the frame read as one frame. It reaches far enough into
// the box to cover the box's own corner and its ornament there.
constexpr int kFrameStrip = 130;
constexpr int kSpeakerSpacing = 15;
constexpr int kPortraitShift = 60;     // the box moves this far away from its portrait
constexpr int kFrameReach = 20;        // a portrait's frame begins this far inside the box
constexpr int kFrameWidth = 120;       // and reaches this far beyond it
constexpr int kPlateInset = 10;        // the plate stands this far inside the frame's sides and bottom,
                                       // clear of its borders
constexpr int kScreenWidth = 640;
// The widest box that stands, with its portrait's frame, wholly on the screen: 60 pixels off
// the middle and a frame 120 pixels beyond its edge leave 640 - 2 x (120 - 60) = 520.
constexpr int kPortraitBoxWidth = kScreenWidth - 2 * (kFrameWidth - kPortraitShift);

const char kPictures[] = "Programm.GD";
const char kBackgroundName[] = "Pictures\\Programm\\DialogBGPic.bmp";
const char kLeftPlateName[] = "Pictures\\Programm\\LeftL.bmp";
const char kRightPlateName[] = "Pictures\\Programm\\Right.bmp";

bool IsLead(unsigned char c) { return c >= 0x81 && c != 0xFF; }

// Bytes of the character at p: 2 for a GBK lead byte followed by its trail byte.
int CharBytes(const char* p) { return IsLead(static_cast<unsigned char>(p[0])) && p[1] != 0 ? 2 : 1; }

// A cell's text at pt: a double-byte character whole; single-byte characters half a cell
// (width / 2) each, so that a row of letters and digits keeps its even spacing.
void DrawCellText(CTTFFont& font, const char* text, POINT pt, int width, COLORREF color) {
    if (text[0] == 0) return;
    if (IsLead(static_cast<unsigned char>(text[0]))) {
        font.DrawText(text, &pt, color, 1);
        return;
    }
    for (int k = 0; k < 2 && text[k] != 0; ++k) {
        if (text[k] == ' ') continue;
        const char one[2] = {text[k], 0};
        const POINT at{pt.x + k * (width / 2), pt.y};
        font.DrawText(one, &at, color, 1);
    }
}

void Report(const char* format, const char* text) {
    char line[512];
    std::snprintf(line, sizeof line, format, text);
    PrintErrorWithTime(line);
}

// A picture of the bag into a surface; its size, or 0 x 0 when it is missing.
SIZE LoadPicture(CDDSurface& surface, const char* name) {
    CBmpPak pak;
    pak.SetPak(kPictures);
    const BYTE* rows = pak.LoadBmp(name);
    if (rows == nullptr || pak.GetWidth() <= 0 || pak.GetHeight() <= 0) return SIZE{0, 0};
    if (!surface.LoadBuffer(pak.GetWidth(), pak.GetHeight(), rows, FALSE, 0)) return SIZE{0, 0};
    return SIZE{pak.GetWidth(), pak.GetHeight()};
}

// The markup state while a text is read.
struct Pen {
    COLORREF color = DIALOG_DEFAULT_COLOR;
    int shake = 0;
    int delay = 1;
};

int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// A one-digit tag "/X<n>" at p: its value, or -1 when p holds no such tag.
int OneDigitTag(const char* p) {
    if (p[2] != '<' || p[3] == 0 || p[4] != '>') return -1;
    return Digit(p[3]);
}

}  // namespace

int DIALOG_WholeBytes(const char* text, int maxBytes) {
    int n = 0;
    while (text[n] != 0) {
        const int b = CharBytes(text + n);
        if (n + b > maxBytes) break;
        n += b;
    }
    return n;
}

CDialog::CDialog()
    : m_nState(OPENING),
      m_nSubState(TYPING),
      m_bVisible(0),
      m_nMode(MODE_PLAIN),
      m_nFullWidth(DIALOG_SPARE_WIDTH),
      m_nFullHeight(DIALOG_SPARE_HEIGHT),
      m_nBoxWidth(DIALOG_SPARE_WIDTH),
      m_nPerRow(kCellsPerRow),
      m_nWidth(0),
      m_nHeight(0),
      m_ptPos{0, 0},
      m_szSpeaker{},
      m_SpeakerCells{},
      m_Cells{},
      m_nLength(0),
      m_nPage(0),
      m_nRevealed(0),
      m_dwLastReveal(0),
      m_pPortrait(nullptr),
      m_nPortraitSide(0),
      m_szPortraitPack{},
      m_nOption(0),
      m_nSpeakerLength(0),
      m_crText(0xFF3232),
      m_szPortraitName{},
      m_bGoOn(0) {
    std::snprintf(m_szPortraitPack, sizeof m_szPortraitPack, "AllAni.GD");
}

CDialog::~CDialog() {
    delete m_pPortrait;
    m_Font22.Release();
    m_Font24.Release();
}

void CDialog::Init() {
    const SIZE bg = LoadPicture(m_Background, kBackgroundName);
    if (bg.cx > 0) {
        m_nFullWidth = bg.cx;
        m_nFullHeight = bg.cy;
    } else {
        // Every size step divides by the width: the box keeps a size of its own.
        Report("对话框背景图片 %s 无法装载，对话框将没有背景\n", kBackgroundName);
        m_Background.Release();
        m_nFullWidth = DIALOG_SPARE_WIDTH;
        m_nFullHeight = DIALOG_SPARE_HEIGHT;
    }
    m_nBoxWidth = m_nFullWidth;
    // The picture's corners are the box's transparent red, for the portrait's frame too.
    if (m_Background.GetSurface() != nullptr) m_Background.SetColorKeyRGB(kKeyRed);
    LoadPicture(m_LeftPlate, kLeftPlateName);
    LoadPicture(m_RightPlate, kRightPlateName);
    m_Box.Create(m_nFullWidth, m_nFullHeight, FALSE, 0);
    m_Box.SetColorKeyRGB(kKeyRed);
    m_Font22.Create("Misc\\font2.TTF", 22, kWhite, 0, "创艺简中圆", 1, 134, 0, 0, 0, 0);
    m_Font22.SetSurface(m_Box.GetSurface());
    m_Font24.Create("Misc\\font2.TTF", 24, kWhite, 0, "创艺简中圆", 1, 134, 0, 0, 0, 0);
    m_Font24.SetSurface(DD_GetBackScreen());
    m_bGoOn = m_GoOn.Load("ProgrammAni.GD", "对话框按纽", 0) ? 1 : 0;
    if (!m_bGoOn) {
        // The player is to know which file to put right: the marker's pack or its pictures'.
        char text[300];
        std::snprintf(text, sizeof text, "Cann't open dialog background: %s",
                      m_GoOn.GetLoadFault()[0] != 0 ? m_GoOn.GetLoadFault() : "ProgrammAni.GD");
        MessageBox(DD_GetMainWindow(), text, "Background", MB_OK);
    }
    SetPortraitPack("AllAni.GD");
}

int CDialog::SetPortraitPack(const char* pack) {
    if (pack == nullptr || std::strlen(pack) >= DIALOG_PACK_SIZE) {
        MessageBox(DD_GetMainWindow(), "对话框肖像图片包名称传入错误", "Dialog图片包错误", MB_OK);
        return 0;
    }
    std::snprintf(m_szPortraitPack, sizeof m_szPortraitPack, "%s", pack);
    return 1;
}

void CDialog::Reset() {
    m_nState = OPENING;
    m_bVisible = 1;
    m_nSubState = TYPING;
    m_nPage = 0;
    m_nRevealed = 0;
    m_nWidth = m_nHeight = 0;
    m_nOption = 0;
    m_szSpeaker[0] = 0;
    std::fill(std::begin(m_SpeakerCells), std::end(m_SpeakerCells), DIALOG_Cell{});
    std::fill(std::begin(m_Cells), std::end(m_Cells), DIALOG_Cell{});
    m_nLength = 0;
    m_nSpeakerLength = 0;
    m_crText = 0xFF3232;
    m_nMode = MODE_PORTRAIT;
}

// ---------------------------------------------------------------- layout

int CDialog::Parse(const char* text, int maxBytes, DIALOG_Cell* cells, int maxCells, char* firstPortrait,
                   int* side) {
    Pen pen;
    char pendingPortrait[8] = {};
    int pendingSide = 1;
    int count = 0;
    const int end = DIALOG_WholeBytes(text, maxBytes);
    const char* p = text;
    const char* const stop = text + end;
    while (p < stop && count < maxCells) {
        if (std::strncmp(p, "<<<>>>", 6) == 0 && p + 6 <= stop) break;
        if (p[0] == '/' && p + 1 < stop) {
            const char tag = p[1];
            int used = 0;
            if (tag == 'D' && p + 4 <= stop && std::strncmp(p, "/Def", 4) == 0) {
                pen = Pen{};
                pen.color = kWhite;
                used = 4;
            } else if (tag == 'D' || tag == 'L') {
                const int value = p + 5 <= stop ? OneDigitTag(p) : -1;
                if (value >= 0) {
                    (tag == 'D' ? pen.shake : pen.delay) = value;
                    used = 5;
                }
            } else if (tag == 'C' && p[2] == '<') {
                // The whole tag is shorter than 16 characters.
                const char* close = static_cast<const char*>(std::memchr(p, '>', std::min<long>(15, stop - p)));
                if (close != nullptr) {
                    char inner[16] = {};
                    std::memcpy(inner, p + 3, static_cast<size_t>(close - p - 3));
                    char part[16];
                    int rgb[3];
                    for (int k = 0; k < 3; ++k) {
                        GetSegment(inner, part, sizeof part, k, ';');
                        rgb[k] = ((StrToInt(part) % 256) + 256) % 256;
                    }
                    pen.color = static_cast<COLORREF>(rgb[0] | rgb[1] << 8 | rgb[2] << 16);
                    used = static_cast<int>(close - p) + 1;
                }
            } else if (tag == 'P' && p[2] == '<') {
                const char* close = static_cast<const char*>(std::memchr(p + 3, '>', std::min<long>(8, stop - p - 3)));
                if (close != nullptr) {
                    char inner[8] = {};
                    std::memcpy(inner, p + 3, static_cast<size_t>(close - p - 3));
                    const char* name = inner;
                    pendingSide = 1;
                    if (const char* semi = std::strchr(inner, ';')) {
                        pendingSide = (inner[0] == 'L' || inner[0] == 'l') ? 0 : 1;
                        name = semi + 1;
                    }
                    std::snprintf(pendingPortrait, sizeof pendingPortrait, "%s", name);
                    if (firstPortrait != nullptr && firstPortrait[0] == 0) {
                        std::snprintf(firstPortrait, 8, "%s", name);
                        *side = pendingSide;
                    }
                    used = static_cast<int>(close - p) + 1;
                }
            }
            if (used > 0) {
                p += used;
                continue;
            }
            if (tag == 'C' || tag == 'D' || tag == 'L' || tag == 'P') {
                char shown[24];
                std::snprintf(shown, sizeof shown, "%.*s", static_cast<int>(std::min<long>(16, stop - p)), p);
                Report("对话文字中的标记不完整，按文字显示: %s\n", shown);
            }
        }
        // One double-byte character, or two single-byte ones; a single-byte character
        // before a double-byte one, a tag or the end stands alone beside a blank.
        DIALOG_Cell cell{};
        const int first = CharBytes(p);
        std::memcpy(cell.szText, p, static_cast<size_t>(first));
        p += first;
        if (first == 1) {
            const bool tagNext = p < stop && p[0] == '/' && (p[1] == 'C' || p[1] == 'D' || p[1] == 'L' || p[1] == 'P');
            const bool endNext = p + 6 <= stop && std::strncmp(p, "<<<>>>", 6) == 0;
            if (p < stop && CharBytes(p) == 1 && !tagNext && !endNext) {
                cell.szText[1] = *p++;
            } else {
                cell.szText[1] = ' ';
                cell.bHalf = 1;
            }
        }
        if (std::strcmp(cell.szText, "<<") == 0 || std::strcmp(cell.szText, "<>") == 0 ||
            std::strcmp(cell.szText, ">>") == 0)
            continue;
        cell.crColor = pen.color;
        cell.nShake = pen.shake;
        cell.nDelay = pen.delay;
        if (pendingPortrait[0] != 0) {
            std::memcpy(cell.szPortrait, pendingPortrait, sizeof cell.szPortrait);
            cell.nPortraitSide = pendingSide;
            pendingPortrait[0] = 0;
        }
        cells[count++] = cell;
    }
    return count;
}

void CDialog::LayOut() {
    // Plain, the box is as wide as its picture and a row holds 30 cells; beside a portrait
    // it is narrower (the box and the portrait's frame stay on the screen) and a row holds
    // the cells that fit between the text's margins.
    m_nBoxWidth = m_nMode == MODE_PORTRAIT ? std::min(m_nFullWidth, kPortraitBoxWidth) : m_nFullWidth;
    m_nPerRow = m_nMode == MODE_PORTRAIT ? std::clamp((m_nBoxWidth - 2 * kTextLeft) / kCellWidth, 1, kCellsPerRow)
                                         : kCellsPerRow;
    KeepClosingMarksOffRowStarts();
    const int perPage = PerPage();
    // A row's cells stand side by side from its left margin, each as wide as it is.
    int x = kTextLeft;
    auto place = [this, perPage, &x](DIALOG_Cell& c, int i) {
        if (i % m_nPerRow == 0) x = kTextLeft;
        c.nBaseX = x;
        x += c.bHalf ? kCellWidth / 2 : kCellWidth;
        const int row = m_nMode == MODE_PLAIN ? ((i + kCellsPerRow) % kCellsPerPage) / kCellsPerRow
                                              : (i % perPage) / m_nPerRow;
        c.nBaseY = row * kRowHeight + kTextTop;
        c.nX = c.nBaseX;
        c.nY = c.nBaseY;
    };
    for (int i = 0; i < m_nSpeakerLength; ++i) {
        place(m_SpeakerCells[i], i);
        m_SpeakerCells[i].nBaseY -= kSpeakerRaise;
        m_SpeakerCells[i].nY = m_SpeakerCells[i].nBaseY;
    }
    for (int i = 0; i < m_nLength; ++i) place(m_Cells[i], i);
}

void CDialog::KeepClosingMarksOffRowStarts() {
    // The character before such a mark goes down with it: a blank cell takes its place at
    // the end of the row above. Rows and pages stay cut by cell counts.
    if (m_nPerRow < 2) return;
    for (int i = m_nPerRow; i < m_nLength && m_nLength < DIALOG_MAX_CELLS; i += m_nPerRow) {
        if (StrClosingMarkBytes(m_Cells[i].szText) == 0 || StrClosingMarkBytes(m_Cells[i - 1].szText) != 0) continue;
        std::memmove(&m_Cells[i], &m_Cells[i - 1], sizeof(DIALOG_Cell) * static_cast<size_t>(m_nLength - i + 1));
        DIALOG_Cell blank{};
        std::memcpy(blank.szText, "  ", 3);
        blank.crColor = m_Cells[i].crColor;
        m_Cells[i - 1] = blank;
        ++m_nLength;
    }
}

int CDialog::SetText(const char* speaker, const char* text) {
    Reset();
    m_nMode = MODE_PLAIN;
    if (speaker == nullptr) speaker = "";
    if (text == nullptr) text = "";
    std::snprintf(m_szSpeaker, sizeof m_szSpeaker, "%.*s", DIALOG_WholeBytes(speaker, DIALOG_SPEAKER_SIZE - 1), speaker);
    m_nSpeakerLength = Parse(m_szSpeaker, DIALOG_SPEAKER_SIZE - 1, m_SpeakerCells, DIALOG_MAX_SPEAKER_CELLS,
                             nullptr, nullptr);
    char first[8] = {};
    int side = 1;
    m_nLength = Parse(text, DIALOG_MAX_TEXT, m_Cells, DIALOG_MAX_CELLS, first, &side);
    // The box opens on the text's first portrait; without one, or when it does not load,
    // the box is plain.
    m_szPortraitName[0] = 0;
    if (first[0] != 0 && LoadPortrait(first)) {
        m_nMode = MODE_PORTRAIT;
        m_nPortraitSide = side;
    }
    LayOut();
    m_dwLastReveal = timeGetTime();
    return 1;
}

bool CDialog::LoadPortrait(const char* name) {
    CBmpAni* ani = ZE_NEW CBmpAni;
    if (!ani->Load(m_szPortraitPack, name, 0)) {
        delete ani;
        return false;
    }
    delete m_pPortrait;
    m_pPortrait = ani;
    std::snprintf(m_szPortraitName, sizeof m_szPortraitName, "%s", name);
    return true;
}

// ---------------------------------------------------------------- pages and typing

int CDialog::PerPage() const { return m_nMode == MODE_PLAIN ? kCellsPerPage : kRowsPerPage * m_nPerRow; }

int CDialog::PageFirst(int page) const {
    if (m_nMode == MODE_PLAIN) return page == 0 ? 0 : page * kCellsPerPage - kCellsPerRow;
    return page * PerPage();
}

int CDialog::PageLast(int page) const {
    if (m_nMode == MODE_PLAIN) return page == 0 ? 2 * kCellsPerRow - 1 : page * kCellsPerPage + 2 * kCellsPerRow - 1;
    return page * PerPage() + PerPage() - 1;
}

void CDialog::RevealNext() {
    if (m_nRevealed >= m_nLength - 1 || m_nRevealed >= DIALOG_MAX_CELLS - 1) return;
    const DWORD now = timeGetTime();
    const DWORD level = static_cast<DWORD>(m_Cells[m_nRevealed].nDelay);
    if (level != 0 && now - m_dwLastReveal <= level * kLevelMs) return;
    ++m_nRevealed;
    m_dwLastReveal = now;
    const DIALOG_Cell& c = m_Cells[m_nRevealed];
    // A portrait that does not load leaves the one shown.
    if (c.szPortrait[0] != 0 && LoadPortrait(c.szPortrait)) m_nPortraitSide = c.nPortraitSide;
}

void CDialog::Skip() {
    if (!m_bVisible || m_nState != SHOWING) return;
    if (m_nSubState == TYPING) {
        const int rowLast = std::min(m_nRevealed / m_nPerRow * m_nPerRow + m_nPerRow - 1, m_nLength - 1);
        for (int i = m_nRevealed + 1; i <= rowLast; ++i) m_Cells[i].nDelay = 0;
        // The row's rest shows in the frame the key came in.
        while (m_nRevealed < rowLast) {
            ++m_nRevealed;
            const DIALOG_Cell& c = m_Cells[m_nRevealed];
            if (c.szPortrait[0] != 0 && LoadPortrait(c.szPortrait)) m_nPortraitSide = c.nPortraitSide;
        }
        m_dwLastReveal = timeGetTime();
        return;
    }
    if (m_nRevealed < m_nLength - 1) {
        m_nSubState = TYPING;
        ++m_nPage;
        ++m_nRevealed;
        const DIALOG_Cell& c = m_Cells[m_nRevealed];
        if (c.szPortrait[0] != 0 && LoadPortrait(c.szPortrait)) m_nPortraitSide = c.nPortraitSide;
        m_dwLastReveal = timeGetTime();
    } else {
        m_nState = CLOSING;
    }
}

// ---------------------------------------------------------------- the frame

void CDialog::Shake(DIALOG_Cell& c) {
    if (c.nShake == 0) return;
    c.nY += c.nShake;
    // Past the base line in the way it moves: back the other way.
    if ((c.nShake > 0 && c.nY > c.nBaseY) || (c.nShake < 0 && c.nY < c.nBaseY)) c.nShake = -c.nShake;
}

void CDialog::DrawBackground(int w, int h) {
    LPDIRECTDRAWSURFACE7 box = m_Box.GetSurface();
    if (box == nullptr) return;
    m_Box.Erase(DDColorMatch(box, kKeyRed));
    if (w <= 0 || h <= 0 || m_Background.GetSurface() == nullptr) return;
    RECT dst{0, 0, std::min(w, m_nFullWidth), std::min(h, m_nFullHeight)};
    RECT src{0, 0, m_nFullWidth, m_nFullHeight};
    box->Blt(&dst, m_Background.GetSurface(), &src, DDBLT_WAIT, nullptr);
}

void CDialog::DrawCells(int first, int last) {
    last = std::min(last, m_nLength - 1);
    for (int i = std::max(first, 0); i <= last; ++i) {
        DIALOG_Cell& c = m_Cells[i];
        Shake(c);
        DrawCellText(m_Font22, c.szText, POINT{c.nX, c.nY}, kCellWidth, c.crColor);
    }
}

void CDialog::DrawPortrait() {
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (back == nullptr) return;
    const int x = m_ptPos.x, y = m_ptPos.y, W = m_nBoxWidth, H = m_nFullHeight;
    const bool left = m_nPortraitSide == 0;
    const RECT frame = left ? RECT{x - kFrameWidth, y, x + kFrameReach, y + H}
                            : RECT{x + W - kFrameReach, y, x + W + kFrameWidth, y + H};
    if (m_Background.GetSurface() != nullptr) {
        const int full = m_nFullWidth;
        RECT strip = left ? RECT{0, 0, kFrameStrip, H} : RECT{full - kFrameStrip, 0, full, H};
        RECT dst = frame;
        back->Blt(&dst, m_Background.GetSurface(), &strip, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
    }
    const POINT at = left ? POINT{x - 65, y + DIALOG_PORTRAIT_Y} : POINT{x + W + 60, y + DIALOG_PORTRAIT_Y};
    if (m_pPortrait != nullptr) m_pPortrait->Play(at.x, at.y, back, true);
    // The plate under the portrait, in the frame's outer bottom corner, the speaker on it.
    CDDSurface& plate = left ? m_LeftPlate : m_RightPlate;
    const int plateHeight = plate.GetSize().cy;
    const int plateX = left ? frame.left + kPlateInset : frame.right - kPlateInset - plate.GetSize().cx;
    const int plateY = frame.bottom - kPlateInset - plateHeight;
    if (plate.GetSurface() != nullptr) plate.BltToBack(plateX, plateY);
    m_Font22.SetSurface(back);
    for (int i = 0; i < m_nSpeakerLength; ++i) {
        const POINT pt{plateX + 4 + i * kSpeakerSpacing, plateY + (plateHeight - 22) / 2};
        DrawCellText(m_Font22, m_SpeakerCells[i].szText, pt, kSpeakerSpacing, m_SpeakerCells[i].crColor);
    }
    m_Font22.SetSurface(m_Box.GetSurface());
    if (!left && m_nSubState == PAGE_COMPLETE && m_bGoOn) m_GoOn.Play(at.x - 75, at.y - 20, back, true);
}

void CDialog::Run(int lowerHalf) {
    if (!m_bVisible) return;
    const int W = m_nBoxWidth, H = m_nFullHeight;
    const int heightStep = W > 0 ? H * kGrowStep / W : H;
    switch (m_nState) {
        case OPENING:
            m_nWidth += kGrowStep;
            m_nHeight += heightStep;
            if (m_nHeight >= H - heightStep) m_nHeight = H;
            if (m_nWidth >= W - kGrowStep) {
                m_nWidth = W;
                m_nHeight = H;
                m_nState = SHOWING;
                m_nSubState = TYPING;
                m_dwLastReveal = timeGetTime();
            }
            DrawBackground(m_nWidth, m_nHeight);
            break;
        case SHOWING: {
            DrawBackground(W, H);
            if (m_nSubState == TYPING) {
                RevealNext();
                if (m_nRevealed >= m_nLength - 1 || m_nRevealed >= PageLast(m_nPage)) {
                    m_nSubState = PAGE_COMPLETE;
                    m_nRevealed = PageLast(m_nPage);
                }
            }
            if (m_nMode == MODE_PLAIN && m_nPage == 0)
                for (int i = 0; i < m_nSpeakerLength; ++i) {
                    DIALOG_Cell& c = m_SpeakerCells[i];
                    Shake(c);
                    DrawCellText(m_Font22, c.szText, POINT{c.nX, c.nY}, kCellWidth, c.crColor);
                }
            DrawCells(PageFirst(m_nPage), m_nSubState == PAGE_COMPLETE ? PageLast(m_nPage) : m_nRevealed);
            if (m_nSubState == PAGE_COMPLETE && m_nMode == MODE_PLAIN && m_bGoOn)
                m_GoOn.Play(600, 90, m_Box.GetSurface(), true);
            break;
        }
        case CLOSING: {
            bool shrank = false;
            if (m_nWidth > kGrowStep) {
                m_nWidth -= kGrowStep;
                m_nHeight -= heightStep;
                shrank = true;
            }
            // Shut once the height is within a step, or once the width can shrink no more.
            if (m_nHeight <= heightStep || !shrank) {
                m_bVisible = 0;
                SendMessage(DD_GetMainWindow(), WM_DIALOG_CLOSED, 0, m_nOption);
                return;
            }
            DrawBackground(m_nWidth, m_nHeight);
            break;
        }
        default: return;
    }
    // From the middle of the screen and of the box's full height.
    m_ptPos.x = (kScreenWidth - m_nWidth) / 2;
    if (m_nMode == MODE_PORTRAIT) m_ptPos.x += m_nPortraitSide == 0 ? kPortraitShift : -kPortraitShift;
    m_ptPos.y = (lowerHalf ? DIALOG_UPPER_Y : DIALOG_LOWER_Y) + (H - m_nHeight) / 2;
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (back != nullptr && m_Box.GetSurface() != nullptr && m_nWidth > 0 && m_nHeight > 0) {
        RECT dst{m_ptPos.x, m_ptPos.y, m_ptPos.x + m_nWidth, m_ptPos.y + m_nHeight};
        RECT src{0, 0, m_nWidth, m_nHeight};
        back->Blt(&dst, m_Box.GetSurface(), &src, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
    }
    if (m_nMode == MODE_PORTRAIT && m_nState == SHOWING) DrawPortrait();
}
