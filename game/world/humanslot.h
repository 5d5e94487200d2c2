// The path queue of a character on the map: the last points it was moved to, which the
// party's followers read to trail the member ahead. A ring of six points that holds at
// most five at a time (one slot always stays free).
#pragma once

#include "platform/win.h"

class CHumanSlotList {
public:
    static constexpr int kCapacity = 6;

    CHumanSlotList() { Clear(); }

    // Empty, with every slot set to the empty point.
    void Init(int x, int y);
    void Clear() { Init(0, 0); }

    // False when the ring is full.
    bool Push(POINT p);
    // The oldest point; false when empty. Its slot keeps the point.
    bool Pop(POINT* out);
    // Point i counted from the head slot (so 0 is the slot before the oldest point). False
    // when the queue is empty, when i leaves the ring, or when the slot holds the empty
    // point.
    bool GetAt(int i, POINT* out) const;

    int GetCount() const { return m_nCount; }
    int GetHead() const { return m_nHead; }
    static int GetCapacity() { return kCapacity; }

private:
    POINT m_Slots[kCapacity];
    int m_nCount;
    int m_nHead;
    int m_nTail;
    POINT m_ptEmpty;
};
