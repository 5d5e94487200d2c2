/*
 * Finds one named record in an animation pack, loads its numbered pictures into surfaces and plays
 * them by the clock. Load drops the old frames, scans the pack into m_Record until the name
 * matches, derives the frame time and fills m_Frames through a CBmpPak. Play then steps m_nFrame
 * once enough ticks have passed, clips that frame against the target and draws it in the mode its
 * record gives. Start rewinds a finished animation and sets it playing again.
 */
#include "core/bmpani.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "core/cbmppak.h"
#include "core/ddex.h"
#include "tools/zestring.h"

namespace {

RECT g_LastDrawRect = {0, 0, 0, 0};

// Bytes of one record on disk: 128 name, 4 + 4 counts, 200 draw modes, 4 colour key, 400 hot
// spots, 128 pack name, 128 prefix. The offsets in ParseRecord follow from these sizes.
constexpr size_t kRecordSize = 996;

// Built byte by byte, so neither alignment nor host byte order matters: 10 27 00 00 (hex) gives
// 10000.
int32_t LE32(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void CopyName(char* out, const unsigned char* in) {
    std::memcpy(out, in, 128);
    // The file need not end the name; one that fills all 128 bytes loses its last character here.
    out[127] = 0;
}

void ParseRecord(const unsigned char* b, BMPANI_Record* r) {
    CopyName(r->szName, b);
    r->nFrameCount = LE32(b + 128);
    r->nFramesPerSecond = LE32(b + 132);
    for (int i = 0; i < BMPANI_MAXFRAMES; ++i) r->nDrawMode[i] = LE32(b + 136 + 4 * i);
    r->dwColorKey = static_cast<uint32_t>(LE32(b + 336));
    for (int i = 0; i < BMPANI_MAXFRAMES; ++i) {
        r->ptHotSpot[i].x = LE32(b + 340 + 8 * i);
        r->ptHotSpot[i].y = LE32(b + 344 + 8 * i);
    }
    CopyName(r->szPakName, b + 740);
    CopyName(r->szPrefix, b + 868);
}

void Debug(const char* format, const char* a, const char* b = "") {
    char text[700];
    std::snprintf(text, sizeof text, format, a, b);
    OutputDebugString(text);
}

}  // namespace

CBmpAni::CBmpAni()
    : m_bPlaying(false), m_nFrame(0), m_szPakName{}, m_szAniName{}, m_szLoadFault{}, m_dwLastTime(0), m_dwFrameTime(0), m_Record{} {
    Start();
}

CBmpAni::~CBmpAni() { ReleaseFrames(); }

RECT* CBmpAni::GetLastDrawRect() { return &g_LastDrawRect; }

void CBmpAni::Start() {
    m_dwLastTime = GetTickCount();
    m_nFrame = 0;
    m_bPlaying = true;
}

// Needs a loaded record, since an empty one would give -1. The clock and the playing flag stay as
// they are.
void CBmpAni::SetToLastFrame() { m_nFrame = m_Record.nFrameCount - 1; }

bool CBmpAni::SetPosition(int frame) {
    if (frame < 0 || frame >= m_Record.nFrameCount) {
        OutputDebugString("\nError !!! at CBmpAni::SetPosition( int frame )\n");
        return false;
    }
    m_nFrame = frame;
    return true;
}

void CBmpAni::ReleaseFrames() {
    for (auto& f : m_Frames)
        if (f.IsCreated()) f.Release();
}

bool CBmpAni::Reload() { return Load(m_szPakName, m_szAniName, 0); }

bool CBmpAni::Load(const char* PakName, const char* AniName, int nMemory) {
    ReleaseFrames();
    Start();
    if (PakName == nullptr) PakName = "";
    if (AniName == nullptr) AniName = "";
    DEBUG_Assert(strlen( PakName ) != 0);
    DEBUG_Assert(strlen( AniName ) != 0);
    // The names may be this object's own (Reload).
    char pak[128], ani[128];
    // Local copies come first because formatting a member into itself is undefined; longer names
    // are cut to 127 bytes.
    std::snprintf(pak, sizeof pak, "%s", PakName);
    std::snprintf(ani, sizeof ani, "%s", AniName);
    std::memcpy(m_szPakName, pak, sizeof pak);
    std::memcpy(m_szAniName, ani, sizeof ani);
    // Every refusal below lies with the animation pack, but a frame's picture.
    std::snprintf(m_szLoadFault, sizeof m_szLoadFault, "%s", pak);
    m_bNotInPack = false;

    FILE* fp = plat::OpenFile(pak, "rb");
    if (fp == nullptr) {
        Debug("\n在打开动画包%s文件时出错\n", pak);
        return false;
    }
    unsigned char head[136];
    if (std::fread(head, 1, sizeof head, fp) != sizeof head ||
        std::strncmp(reinterpret_cast<const char*>(head), "Advance Bitmap Animation Package", 64) != 0) {
        Debug("\n指定的文件%s不是一个动画包文件\n", pak);
        std::fclose(fp);
        return false;
    }
    const int32_t count = LE32(head + 132);
    bool found = false;
    int32_t read = 0;
    unsigned char rec[kRecordSize];
    // Ends on a match, after count records, or at a short read. Only the second leaves read equal
    // to count: if 10 are promised and the file ends after 7, read stays 7.
    for (; read < count && std::fread(rec, 1, sizeof rec, fp) == sizeof rec; ++read) {
        ParseRecord(rec, &m_Record);
        if (StrSameNoCase(m_Record.szName, ani)) {
            found = true;
            break;
        }
    }
    if (!found) {
        // A table cut short may have lost the animation; a whole one never held it.
        m_bNotInPack = count > 0 && read == count;
        // m_Record holds the last record scanned, which is some other animation, so it is emptied.
        std::memset(&m_Record, 0, sizeof m_Record);
        Debug("\n指定的包:%s中,没有找到动画文件%s\n", pak, ani);
        std::fclose(fp);
        return false;
    }
    // No frame rate would divide by zero; more than 50 frames would run past the surfaces.
    if (m_Record.nFramesPerSecond <= 0 || m_Record.nFrameCount < 1 || m_Record.nFrameCount > BMPANI_MAXFRAMES) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "CBmpAni::Load() Error (1) : animation has %d frames at %d per second : <%s>\n",
                      m_Record.nFrameCount, m_Record.nFramesPerSecond, ani);
        OutputDebugString(text);
        std::memset(&m_Record, 0, sizeof m_Record);
        std::fclose(fp);
        return false;
    }
    // Whole milliseconds: 15 frames per second give 66, and as Play waits for more than that, a
    // frame lasts at least 67.
    m_dwFrameTime = 1000 / static_cast<DWORD>(m_Record.nFramesPerSecond);

    CBmpPak reader;
    reader.SetPak(m_Record.szPakName[0] ? m_Record.szPakName : nullptr);
    for (int i = 0; i < m_Record.nFrameCount; ++i) {
        char picture[160];
        std::snprintf(picture, sizeof picture, "%s%d.bmp", m_Record.szPrefix, i);
        // The rows belong to the reader and are freed by its next LoadBmp, so the surface is
        // filled in the same turn.
        BYTE* rows = reader.LoadBmp(picture);
        if (rows == nullptr) {
            Debug("在包：'%s' 中,读入动画的图片文件: '%s' 时出错\n", m_Record.szPakName, picture);
            // The frames before this one stay loaded and the record stays filled; the fault names
            // the file that failed.
            std::snprintf(m_szLoadFault, sizeof m_szLoadFault, "%s", m_Record.szPakName[0] ? m_Record.szPakName : picture);
            std::fclose(fp);
            return false;
        }
        m_Frames[i].LoadBuffer(reader.GetWidth(), reader.GetHeight(), rows, 1, nMemory);
        m_Frames[i].SetColorKeyRGB(m_Record.dwColorKey);
    }
    std::fclose(fp);
    m_szLoadFault[0] = 0;
    return true;
}

int CBmpAni::Play(int x, int y, LPDIRECTDRAWSURFACE7 lpDest, bool bLoop) {
    if (!m_bPlaying) return -1;
    if (!m_Frames[0].IsCreated()) {
        OutputDebugString("\nError!!!播放动画时：动画表面为空\n");
        return -3;
    }
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps. Time beyond one frame is
    // dropped: after a 500 ms stall the animation moves on one frame, not several.
    if (now - m_dwLastTime > m_dwFrameTime) {
        // Without bLoop the last frame is still drawn in the call that clears m_bPlaying; the next
        // call returns -1.
        if (m_nFrame < m_Record.nFrameCount - 1)
            ++m_nFrame;
        else if (bLoop)
            m_nFrame = 0;
        else
            m_bPlaying = false;
        m_dwLastTime = now;
    }

    CDDSurface& frame = m_Frames[m_nFrame];
    if (!frame.IsCreated() || lpDest == nullptr) return m_nFrame;
    const SIZE size = frame.GetSize();
    // Hot spots are whatever the file holds: placed in 64 bits, so that one far off the
    // frame leaves it off the screen instead of overflowing.
    const int64_t px = int64_t(x) - m_Record.ptHotSpot[m_nFrame].x, py = int64_t(y) - m_Record.ptHotSpot[m_nFrame].y;

    // The lock serves only to learn the target's width and height and is given back before
    // drawing.
    DDSURFACEDESC2 dd{};
    dd.dwSize = sizeof dd;
    if (FAILED(lpDest->Lock(nullptr, &dd, DDLOCK_WAIT, nullptr))) return m_nFrame;
    lpDest->Unlock(nullptr);
    // The rectangle is in frame coordinates. With x 5 and a hot spot x of 15, px is -10: left
    // becomes 10, the ten hidden columns are skipped, and dx below is 0.
    const int64_t left = std::max<int64_t>(0, -px), top = std::max<int64_t>(0, -py);
    const int64_t right = std::min<int64_t>(size.cx, int64_t(dd.dwWidth) - px);
    const int64_t bottom = std::min<int64_t>(size.cy, int64_t(dd.dwHeight) - py);
    if (right <= left || bottom <= top) return m_nFrame;
    // Inside the frame and on the surface now, so every value fits.
    RECT c = {LONG(left), LONG(top), LONG(right), LONG(bottom)};
    const int dx = int(px + left), dy = int(py + top);

    const int mode = m_Record.nDrawMode[m_nFrame];
    if (mode == 0) {
        DD_BltSurface(lpDest, dx, dy, frame.GetSurface(), &c, DDBLTFAST_SRCCOLORKEY);
        g_LastDrawRect = RECT{dx, dy, dx + (c.right - c.left), dy + (c.bottom - c.top)};
    } else if (mode >= -2) {
        // Modes -1 and -2 are taken before the blend, as their low words would read as weights
        // too. For the rest, mode 0x10080 gives weight 128 and mode 300 is capped to 256.
        const DWORD key = DDColorMatch(lpDest, m_Record.dwColorKey);
        if (mode == -1)
            DrawAdditive(frame.GetSurface(), lpDest, c, dx, dy, key);
        else if (mode == -2)
            DrawSubtractive(frame.GetSurface(), lpDest, c, dx, dy, key);
        else
            DrawBlendA(frame.GetSurface(), lpDest, dx, dy, c, static_cast<WORD>(std::min(mode & 0xFFFF, 256)), key,
                       DD_If555(DD_GetBackScreen()) == 1 ? 15 : 16);
    }
    return m_nFrame;
}

// Nothing is clipped in this forwarder or the two after it; Play hands them a rectangle already
// cut to both the frame and the target.
HRESULT CBmpAni::DrawAdditive(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, RECT rcSrc, int x, int y,
                              DWORD dwColorKey) {
    return DDEX_AdditiveBlt(lpSrc, lpDest, rcSrc, x, y, 0, dwColorKey);
}

HRESULT CBmpAni::DrawSubtractive(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, RECT rcSrc, int x, int y,
                                 DWORD dwColorKey) {
    return DDEX_SubtractiveBlt(lpSrc, lpDest, rcSrc, x, y, 0, dwColorKey);
}

void CBmpAni::DrawBlendA(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, int x, int y, RECT rcSrc, WORD wAlpha,
                         DWORD dwColorKey, int nLayout) {
    DDEX_BlendBlt(lpSrc, lpDest, x, y, rcSrc, wAlpha, dwColorKey, nLayout);
}
