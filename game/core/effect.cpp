/*
 * Runs a water ripple over a picture, keeps a fixed set of timed particles, and offers two small
 * map helpers. The ripple holds two height fields: Propagate computes the next state into the
 * older one and swaps them, and Render uses the slopes of the current one to shift where each
 * pixel is read from the source. CRipple::Init must succeed before Update has anything to show.
 * Particles are placed by Emit, retired by Update and drawn by Draw, with slots reused once they
 * are inactive.
 */
#include "core/effect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/cbmppak.h"

// ---------------------------------------------------------------- ripple

CRipple::CRipple()
    : m_nStep(0),
      m_nParam(0),
      m_pSource(nullptr),
      m_pWork(nullptr),
      m_nWidth(640),
      m_nHeight(480),
      m_pCurrent(nullptr),
      m_pPrevious(nullptr) {}

CRipple::~CRipple() {
    if (m_pCurrent != nullptr) MEM_FREE(m_pCurrent);
    if (m_pPrevious != nullptr) MEM_FREE(m_pPrevious);
    // The work surface belongs to the ripple. The source picture is only borrowed, so it must
    // outlive every Render that uses it.
    delete m_pWork;
}

bool CRipple::Init(CDDSurface* pSource, int) {
    if (pSource == nullptr) return false;
    const DWORD bytes = static_cast<DWORD>(m_nWidth) * m_nHeight * sizeof(int16_t);
    // Surface and fields are created only when missing, so a second Init reuses them and starts
    // again from still water.
    if (m_pWork == nullptr) m_pWork = ZE_NEW CDDSurface;
    if (!m_pWork->IsCreated()) m_pWork->Create(m_nWidth, m_nHeight, 0, DDSURF_ANYMEMORY);
    if (m_pCurrent == nullptr) m_pCurrent = static_cast<int16_t*>(MEM_ALLOC(bytes));
    if (m_pPrevious == nullptr) m_pPrevious = static_cast<int16_t*>(MEM_ALLOC(bytes));
    if (m_pCurrent == nullptr || m_pPrevious == nullptr) return false;
    std::memset(m_pCurrent, 0, bytes);
    std::memset(m_pPrevious, 0, bytes);
    m_pSource = pSource;
    m_nStep = 0;
    // Radius 1 touches a single cell, the centre, because its neighbours lie at a squared distance
    // of 1, which is not below 1.
    Drop(m_nWidth / 2, m_nHeight / 2, 1, 1, 102);
    return true;
}

void CRipple::Drop(int cx, int cy, int rx, int ry, int depth) {
    if (m_pCurrent == nullptr) return;
    // A drop whose box leaves the field is skipped whole, not clipped, so the writes below need no
    // check of their own.
    if (cx - rx < 0 || cy - ry < 0 || cx + rx > m_nWidth || cy + ry > m_nHeight) return;
    for (int y = cy - ry; y < cy + ry; ++y)
        for (int x = cx - rx; x < cx + rx; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < rx * ry)
                m_pCurrent[y * m_nWidth + x] = static_cast<int16_t>(-depth);
}

void CRipple::Propagate() {
    if (m_pCurrent == nullptr) return;
    const int w = m_nWidth, end = m_nWidth * m_nHeight - m_nWidth;
    const int16_t* cur = m_pCurrent;
    int16_t* prev = m_pPrevious;
    // The first and last rows are left out because they lack a neighbour above or below. At the
    // left and right edges the neighbour is the end cell of the adjoining row, which is still
    // inside the field.
    for (int i = w; i < end; ++i) {
        // Half the sum of the four neighbours minus the cell's value two states ago. Only cur is
        // read for neighbours, so overwriting prev on the way does not disturb later cells.
        int v = ((cur[i - 1] + cur[i + 1] + cur[i - w] + cur[i + w]) >> 1) - prev[i];
        int16_t s = static_cast<int16_t>(v);
        // Takes off an eighth so the waves die down. Beside a lone cell of -102, v is -51, the
        // shift gives -7, and -44 is stored.
        prev[i] = static_cast<int16_t>(s - (s >> 3));
    }
    std::swap(m_pCurrent, m_pPrevious);
}

void CRipple::Render() {
    if (m_pCurrent == nullptr || m_pSource == nullptr || m_pWork == nullptr) return;
    // The lower bound also keeps zero out of the division. Larger values mean smaller drops: 2
    // gives radius 240, which just fits the height, and 14 gives 34.
    if (m_nParam >= 1 && m_nParam < 15) {
        int r = 480 / m_nParam;
        Drop(m_nWidth / 2, m_nHeight / 2, r, r, 102);
    }
    DDSURFACEDESC2 sd{}, wd{};
    sd.dwSize = wd.dwSize = sizeof(DDSURFACEDESC2);
    if (!m_pSource->Lock(&sd)) return;
    if (!m_pWork->Lock(&wd)) {
        // The source is already locked here and must not stay so.
        m_pSource->Unlock();
        return;
    }
    const int bpp = static_cast<int>(sd.ddpfPixelFormat.dwRGBBitCount / 8);
    // Both pictures are read and written only where they have pixels.
    const int srcW = static_cast<int>(sd.dwWidth), srcH = static_cast<int>(sd.dwHeight);
    const int outW = std::min<int>(m_nWidth, static_cast<int>(wd.dwWidth));
    const int outH = std::min<int>(m_nHeight, static_cast<int>(wd.dwHeight));
    // Pixels are copied raw, without conversion, so both surfaces need the same depth.
    if (bpp >= 1 && wd.ddpfPixelFormat.dwRGBBitCount == sd.ddpfPixelFormat.dwRGBBitCount) {
        const int16_t* cur = m_pCurrent;
        const int w = m_nWidth;
        for (int y = 1; y < outH - 1; ++y) {
            BYTE* out = static_cast<BYTE*>(wd.lpSurface) + static_cast<long>(y) * wd.lPitch;
            for (int x = 0; x < outW; ++x) {
                const int i = y * w + x;
                // The height difference across the cell is the shift in pixels: with -44 on the
                // left and 0 on the right, x = 100 reads from column 56. Level water copies the
                // picture unchanged.
                const int sx = x + (cur[i - 1] - cur[i + 1]);
                const int sy = y + (cur[i - w] - cur[i + w]);
                // The unsigned comparison also rejects negative positions. A skipped pixel keeps
                // what the work surface already held.
                if (static_cast<unsigned>(sx) >= static_cast<unsigned>(srcW) ||
                    static_cast<unsigned>(sy) >= static_cast<unsigned>(srcH))
                    continue;
                const BYTE* in = static_cast<const BYTE*>(sd.lpSurface) + static_cast<long>(sy) * sd.lPitch;
                if (bpp == 2)
                    reinterpret_cast<WORD*>(out)[x] = reinterpret_cast<const WORD*>(in)[sx];
                else
                    std::memcpy(out + x * bpp, in + sx * bpp, static_cast<size_t>(bpp));
            }
        }
    }
    m_pWork->Unlock();
    m_pSource->Unlock();
}

bool CRipple::Update() {
    // The field has to advance before it is rendered, and the back screen is erased before the
    // result is copied there.
    Propagate();
    Render();
    ++m_nStep;
    DD_EraseBackScreen(0, nullptr);
    if (m_pWork != nullptr) m_pWork->BltToBack(0, 0);
    return false;
}

// ---------------------------------------------------------------- particles

CParticleEffect::CParticleEffect() : m_Particles{}, m_nRegion{}, m_dwLife(0) {}

void CParticleEffect::LoadPicture(const char* szName, const char* szPak) {
    CBmpPak reader;
    reader.SetPak(szPak);
    BYTE* rows = reader.LoadBmp(szName);
    // A failed load keeps the picture that was there before.
    if (rows == nullptr) return;
    if (m_Picture.IsCreated()) m_Picture.Release();
    m_Picture.LoadBuffer(reader.GetWidth(), reader.GetHeight(), rows, 0, DDSURF_ANYMEMORY);
}

void CParticleEffect::Emit(int, int left, int top, int right, int bottom, DWORD dwLife, int a, int b, int, int, int) {
    const DWORD now = timeGetTime();
    for (auto& p : m_Particles) {
        // Fills every free slot in one call and leaves active particles where they are.
        if (p.bActive) continue;
        p.bActive = true;
        p.x = static_cast<float>(m_Random.Range(right, left));
        p.y = static_cast<float>(m_Random.Range(bottom, top));
        p.nA = a;
        p.nB = b;
        p.dwBorn = now;
    }
    // One lifetime serves all particles, so a new call also changes how long those already active
    // remain.
    m_dwLife = dwLife;
}

void CParticleEffect::Update() {
    const DWORD now = timeGetTime();
    for (auto& p : m_Particles) {
        if (!p.bActive) continue;
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        // Unsigned subtraction stays right when the millisecond clock wraps: born at 0xFFFFFF00
        // and checked at 0x100, the age is 512.
        if (now - p.dwBorn > m_dwLife || x < 0 || y < 0 || x >= 640 || y >= 480) p.bActive = false;
    }
}

void CParticleEffect::Draw() {
    // Without a picture nothing is drawn, though the particles still age in Update.
    if (!m_Picture.IsCreated()) return;
    for (const auto& p : m_Particles)
        if (p.bActive) m_Picture.BltToBack(static_cast<int>(p.x), static_cast<int>(p.y));
}

void CParticleEffect::SetRegion(const int region[6]) { std::memcpy(m_nRegion, region, sizeof m_nRegion); }

int CParticleEffect::GetActiveCount() const {
    int n = 0;
    for (const auto& p : m_Particles) n += p.bActive ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- map helpers

void MAP_TransposeGrid(const void* pSource, void* pDest) {
    // Turns 120 rows of 90 cells into 90 rows of 120: row 2, column 3 moves from cell 183 to cell
    // 362. Both buffers must hold 120 * 90 * 44 = 475200 bytes and must not overlap.
    constexpr int kRows = 120, kCols = 90, kCell = 44;
    const BYTE* src = static_cast<const BYTE*>(pSource);
    BYTE* dst = static_cast<BYTE*>(pDest);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            std::memcpy(dst + (static_cast<size_t>(c) * kRows + r) * kCell, src + (static_cast<size_t>(r) * kCols + c) * kCell,
                        kCell);
}

void MAP_PrintError(const char* szText) {
    char line[128];
    // Text too long for the buffer is cut at 127 characters, which drops the closing marks and the
    // newline; null prints as empty.
    std::snprintf(line, sizeof line, ">>>>>MapError>>>>>%s>>>>>\n", szText ? szText : "");
    OutputDebugString(line);
}
