#include "3d/m3dobject.h"

#include "tools/zestring.h"

int CM3DBaseObject::FindModel(const char* name) const {
    if (name == nullptr || m_lpModel == nullptr || m_lpModel->m_lpModelInfo == nullptr) return -1;
    for (int i = 0; i < m_lpModel->m_dwModelNum; ++i)
        if (StrSameNoCase(m_lpModel->m_lpModelInfo[i].szName, name)) return i;
    return -1;
}
