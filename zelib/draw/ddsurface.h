// One off-screen DirectDraw surface with its bookkeeping: size, source file, memory
// placement, colour key, and its slot in the display's surface table, through which
// lost surfaces are restored and graph mode releases every surface when it ends.
// Registered by address: not copyable or movable.
#pragma once

#include "draw/ddapi.h"
#include "tools/debugapi.h"
#include "tools/zestruct.h"

// Where a surface's memory lies.
#define DDSURF_SYSTEMMEMORY 0
#define DDSURF_VIDEOMEMORY 1
#define DDSURF_ANYMEMORY (-1)

class CDDSurface : public CMemObject {
public:
    CDDSurface();
    // Virtual: the 3D engine keeps its textures (CMDSurface) as surface pointers and deletes
    // them through those.
    virtual ~CDDSurface();
    CDDSurface(const CDDSurface&) = delete;
    CDDSurface& operator=(const CDDSurface&) = delete;

    void Init();

    LPDIRECTDRAWSURFACE7 GetSurface() const { return m_lpSurface; }
    SIZE GetSize() const { return SIZE{m_nWidth, m_nHeight}; }
    BOOL IsCreated() const { return m_lpSurface != nullptr; }
    void SetName(const char* name);
    char* GetName() { return m_szName; }

    // ---- creation (each refuses a second creation; a colour-key flag makes black the key)
    BOOL Create(int nWidth, int nHeight, BOOL bColorKey, int nMemory);
    BOOL LoadBitmap(const char* szName, BOOL bColorKey, int nMemory);
    BOOL LoadBitmapEx(const BITMAPINFO* pInfo, const void* pBits, BOOL bColorKey, int nMemory);
    // A 24-bit bottom-up picture (rows of width * 3 bytes padded to 4, blue-green-red).
    BOOL LoadBuffer(int nWidth, int nHeight, const BYTE* pBuffer, BOOL bColorKey, int nMemory);
    // Pixels already in the surface's format, rows of width 16-bit pixels one after another.
    BOOL LoadBuffer(int nWidth, int nHeight, const WORD* pBuffer, BOOL bColorKey, int nMemory);

    // ---- contents and colour keys
    BOOL ReLoadBitmap(const char* szName);
    HRESULT CopyBitmap(HBITMAP hBitmap);
    BOOL SetColorKeyDEF();
    BOOL SetColorKeyRGB(COLORREF rgb);
    BOOL SetColorKeyPAL(int nIndex);
    BOOL SetColorKeyPAL(BYTE nIndex);
    DWORD GetColorKey();

    // ---- locks and device contexts
    // Pointer to the first pixel of the rectangle (null: all), pitch in 16-bit pixels.
    LPVOID Lock(int* pPitch, RECT* pRect);
    BOOL Lock(DDSURFACEDESC2* pDesc);
    void Unlock();
    HDC GetDC();
    void ReleaseDC(HDC hdc);

    // ---- restoration and release
    BOOL Restore();
    // Loads a file picture again into a surface whose memory was restored.
    BOOL ReloadPicture();
    void Release();

    // ---- drawing (1 success, 0 failure)
    BOOL Erase(DWORD dwColor, RECT* pRect = nullptr);
    BOOL BltToFront(int x, int y, RECT* pSrcRect = nullptr);
    BOOL BltToBack(int x, int y, RECT* pSrcRect = nullptr);
    BOOL BltToBack(RECT* pDestRect, RECT* pSrcRect);
    BOOL BltFast(int x, int y, CDDSurface* pDest, RECT* pSrcRect, RECT* pClipRect);
    BOOL BltSurface(int x, int y, LPDIRECTDRAWSURFACE7 lpsrcSurface, RECT* pSrcRect, DWORD dwFlags);

    LPDIRECTDRAWSURFACE7 m_lpSurface;
    LPDIRECTDRAWPALETTE m_lpPalette;
    BOOL m_bFromFile;
    char m_szName[256];
    int m_nWidth, m_nHeight;
    DWORD m_dwDrawFlag;
    int m_nMemory;
    BOOL m_bLocked;
    BOOL m_bTexture;
    int m_nMipMaps;
    DWORD m_dwColorKey;
    int m_nRefCount;
    CLinkList<void*> m_OpaqueList;
    CLinkList<void*> m_AlphaList;

private:
    HRESULT LockRule(RECT* pRect, DDSURFACEDESC2* pDesc, DWORD dwFlags, const char* prefix, int line);
    BOOL SetKey(DWORD dwKey, const char* prefix, int step, int line);
    BOOL KeyFromFlag(BOOL bColorKey);
    BOOL LoadBufferCreate(int nWidth, int nHeight, BOOL bColorKey, int nMemory, DDSURFACEDESC2* pDesc);
    BOOL Register(bool bPeak, int step, const char* text, int line);
    BOOL TakeLoadedSize(BOOL bColorKey, const char* prefix, int step);
};

// A square texture surface of the 3D engine.
class CMDSurface : public CDDSurface {
public:
    BOOL Create(const char* szName, int nWidth, int nHeight, int nMipMaps, DWORD dwColorKey, BOOL bSystemMemory);
    // Alpha bits from the colour key: key pixels fully transparent, all others opaque.
    void AlphaFromColorKey(DWORD dwColorKey);
};
