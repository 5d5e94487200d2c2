// Widget pictures taken from the bitmap bag, at creation and again after the display
// lost them.
#include <cstdio>

#include "pak/bmptrue.h"
#include "tools/zestring.h"
#include "ui/uisurface.h"

BOOL CUISurface::LoadFromBag(const char* szFile, BOOL bColorKey, int nMemory) {
    std::snprintf(m_szPackFile, sizeof m_szPackFile, "%s", s_szPackFile);
    std::snprintf(m_szFileName, sizeof m_szFileName, "%s", szFile);
    return BagLoad(TRUE, bColorKey, nMemory);
}

BOOL CUISurface::ReloadFromBag() { return BagLoad(FALSE, m_bColorKey, m_BitmapSurface.m_nMemory); }

namespace {

// The last bitmap pack that did not open: the bag reports it for the first widget only.
char s_szMissingPack[UI_NAME_SIZE];

}  // namespace

BOOL CUISurface::BagLoad(BOOL bCreate, BOOL bColorKey, int nMemory) {
    if (!FileOpens(m_szPackFile)) {
        if (s_szMissingPack[0] != 0 && StrSameNoCase(s_szMissingPack, m_szPackFile)) {
            OutputDebugString("CUISurface Create Error : the bitmap pack does not open : <");
            OutputDebugString(m_szPackFile);
            OutputDebugString(">\n");
            return 0;
        }
        std::snprintf(s_szMissingPack, sizeof s_szMissingPack, "%s", m_szPackFile);
    } else if (StrSameNoCase(s_szMissingPack, m_szPackFile)) {
        s_szMissingPack[0] = 0;
    }
    CBmpBag bag;
    Compress_Info_Data info;
    // The bag reports its own faults (a missing file, an unknown name).
    if (!bag.Open(m_szPackFile) || !bag.GetInfoByName(&info, m_szFileName)) {
        bag.Close();
        return 0;
    }
    const int is555 = DD_If555(DD_GetBackScreen()) == 1;
    if (bCreate) {
        // A record whose pixels the bag does not hold makes no surface of the size it claims.
        if (!bag.CheckPicture(info, is555) || !m_BitmapSurface.Create(info.nWidth, info.nHeight, bColorKey, nMemory)) {
            OutputDebugString("CUISurface Create Error : the picture does not load : <");
            OutputDebugString(m_szFileName);
            OutputDebugString(">\n");
            bag.Close();
            return 0;
        }
    }
    if (!bag.LoadToSurfaceByName(0, 0, &m_BitmapSurface, m_szFileName, is555)) {
        bag.Close();
        DEBUG_Error(DD_GetMainWindow(), 0, "CUISurface : Could not open the bitmap file : ", m_szFileName);
        return 0;
    }
    bag.Close();
    DEBUG_Assert(Bag_Mark == FALSE);
    return 1;
}
