#include "world/humanslot.h"

void CHumanSlotList::Init(int x, int y) {
    m_ptEmpty = POINT{x, y};
    for (POINT& p : m_Slots) p = m_ptEmpty;
    m_nCount = 0;
    m_nHead = 0;
    m_nTail = 0;
}

bool CHumanSlotList::Push(POINT p) {
    const int t = (m_nTail + 1) % kCapacity;
    if (t == m_nHead) return false;
    m_nTail = t;
    ++m_nCount;
    m_Slots[m_nTail] = p;
    return true;
}

bool CHumanSlotList::Pop(POINT* out) {
    if (m_nHead == m_nTail) return false;
    m_nHead = (m_nHead + 1) % kCapacity;
    if (out != nullptr) *out = m_Slots[m_nHead];
    --m_nCount;
    return true;
}

bool CHumanSlotList::GetAt(int i, POINT* out) const {
    if (m_nHead == m_nTail || i < 0 || i >= kCapacity) return false;
    // Counting runs from the head slot; once the ring has wrapped (tail not past the head)
    // the index wraps with it, otherwise it must stay inside the ring.
    const int slot = m_nTail <= m_nHead ? (m_nHead + i) % kCapacity : m_nHead + i;
    if (slot >= kCapacity) return false;
    const POINT& p = m_Slots[slot];
    if (p.x == m_ptEmpty.x && p.y == m_ptEmpty.y) return false;
    if (out != nullptr) *out = p;
    return true;
}
