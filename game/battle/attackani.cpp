/*
 * Finds the frame on which an attack's blow lands and tells the caller when playback gets there.
 * Load takes the frames from one pack, looks the animation up in a separate index through
 * FindInPack and fits the hit frame to the frame count. After SetTarget, each Draw stores the
 * frame that Play returns and compares it with the hit frame. An unreadable index doesn't fail
 * Load; the blow then lands on frame 0.
 */
#include "battle/attackani.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "tools/zestring.h"

namespace {

int32_t LE32(const unsigned char* p) {
    // Widening each byte before the shift keeps the top one out of the sign bit of an int: E9 03
    // 00 00 gives 1001.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// A damaged index would otherwise be reported at every blow of every battle.
void ReportOnce(const char* file, const char* what) {
    // One flag serves every cause and file, so the first report silences the rest until the
    // program ends.
    static bool reported = false;
    if (reported) return;
    reported = true;
    char text[400];
    std::snprintf(text, sizeof text, "CAttackAni: %s is no battle animation index (%s); blows land on frame 0\n",
                  file, what);
    OutputDebugString(text);
}

char g_szPackName[256] = "";

}  // namespace

void COMBAT_SetPackName(const char* szName) {
    // The terminator needs a place too: 255 characters fit, 256 do not.
    if (szName == nullptr || std::strlen(szName) >= sizeof g_szPackName) szName = "";
    std::strcpy(g_szPackName, szName);
}

const char* COMBAT_GetPackName() { return g_szPackName; }

CAttackAni::CAttackAni()
    : m_nHitFrame(0), m_nCurrentFrame(0), m_bStopped(1), m_nX(0), m_nY(0), m_lpTarget(nullptr), m_nDrawMode(0) {
    SetPlaying(false);
}

CAttackAni::~CAttackAni() { ReleaseFrames(); }

int32_t CAttackAni::FindInPack(const char* szIndexFile, const char* szAniName) {
    if (szIndexFile == nullptr || szAniName == nullptr || szIndexFile[0] == 0 || szAniName[0] == 0) return 0;
    FILE* fp = plat::OpenFile(szIndexFile, "rb");
    if (fp == nullptr) return 0;
    unsigned char head[ATTACKANI_HEADER_SIZE];
    char magic[64] = {};
    // The zero fill matters, since all 64 bytes are compared, padding included.
    std::strncpy(magic, ATTACKANI_MAGIC, sizeof magic - 1);
    if (std::fread(head, 1, sizeof head, fp) != sizeof head || std::memcmp(head, magic, 64) != 0) {
        ReportOnce(szIndexFile, "magic");
        std::fclose(fp);
        return 0;
    }
    if (LE32(head + 64) != ATTACKANI_VERSION) {
        ReportOnce(szIndexFile, "version");
        std::fclose(fp);
        return 0;
    }
    const int32_t count = LE32(head + 68);
    int32_t hit = 0;
    unsigned char entry[ATTACKANI_ENTRY_SIZE];
    // A count beyond the file ends with the file.
    for (int32_t i = 0; i < count && std::fread(entry, 1, sizeof entry, fp) == sizeof entry; ++i) {
        char name[ATTACKANI_NAME_SIZE];
        std::memcpy(name, entry, sizeof name);
        // A name that fills its whole field has no terminator of its own.
        name[sizeof name - 1] = 0;
        if (StrSameNoCase(name, szAniName)) {
            hit = LE32(entry + ATTACKANI_NAME_SIZE);
            break;
        }
    }
    std::fclose(fp);
    return hit > 0 ? hit : 1;
}

int CAttackAni::Load(const char* szPakName, const char* szAniName, const char* szIndexFile, int nFlag) {
    if (!CBmpAni::Load(szPakName, szAniName, nFlag)) return 0;
    const int last = GetFrameCount() - 1;
    // With 10 frames the limit is 8, so an index value of 12 becomes 8. The inner max keeps the
    // upper bound from falling below 0 for a single frame, as clamp requires.
    m_nHitFrame = std::clamp<int32_t>(FindInPack(szIndexFile, szAniName), 0, std::max(0, last - 1));
    m_nCurrentFrame = 0;
    return 1;
}

int CAttackAni::Draw() {
    if (m_lpTarget == nullptr) return 0;
    m_nCurrentFrame = Play(m_nX, m_nY, m_lpTarget, false);
    return m_nCurrentFrame == m_nHitFrame ? 1 : 0;
}

void CAttackAni::Stop() {
    // The base is named outright because the virtual SetToLastFrame leads back here and would
    // recurse without end; SetFrame does likewise for SetPosition.
    CBmpAni::SetToLastFrame();
    m_bStopped = 1;
    SetFrame(0);
}

bool CAttackAni::SetFrame(int nFrame) {
    if (nFrame < 0 || nFrame > GetFrameCount() - 1) return false;
    m_nCurrentFrame = nFrame;
    return CBmpAni::SetPosition(nFrame);
}
