// Widget pictures taken from the bitmap bag, at creation and again after the display
// lost them.
#include <cstdio>

#include "pak/bmptrue.h"
#include "ui/uisurface.h"

BOOL CUISurface::LoadFromBag(const char* szFile, BOOL bColorKey, int nMemory) {
    std::snprintf(m_szPackFile, sizeof m_szPackFile, "%s", s_szPackFile);
    std::snprintf(m_szFileName, sizeof m_szFileName, "%s", szFile);
    return BagLoad(TRUE, bColorKey, nMemory);
}

BOOL CUISurface::ReloadFromBag() { return BagLoad(FALSE, m_bColorKey, m_BitmapSurface.m_nMemory); }

BOOL CUISurface::BagLoad(BOOL bCreate, BOOL bColorKey, int nMemory) {
    CBmpBag bag;
    Compress_Info_Data info;
    // The bag reports its own faults (a missing file, an unknown name).
    if (!bag.Open(m_szPackFile) || !bag.GetInfoByName(&info, m_szFileName)) {
        bag.Close();
        return 0;
    }
    if (bCreate) {
        const bool sized = info.nWidth > 0 && info.nHeight > 0;
        DEBUG_Assert(sized);
        if (!sized || !m_BitmapSurface.Create(info.nWidth, info.nHeight, bColorKey, nMemory)) {
            bag.Close();
            return 0;
        }
    }
    const int is555 = DD_If555(DD_GetBackScreen()) == 1;
    if (!bag.LoadToSurfaceByName(0, 0, &m_BitmapSurface, m_szFileName, is555)) {
        bag.Close();
        DEBUG_Error(DD_GetMainWindow(), 0, "CUISurface : Could not open the bitmap file : ", m_szFileName);
        return 0;
    }
    bag.Close();
    DEBUG_Assert(Bag_Mark == FALSE);
    return 1;
}
