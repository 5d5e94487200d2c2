// The two containers behind every registry of the engine. Neither grows, shifts or
// reorders what it holds.
//
// CContainer<T, N>: N slots of a plain record copied byte for byte. A slot is free while its
// bytes are all zero, so an all-zero record (a null pointer, say) can never be stored: Add,
// Set and Remove refuse one. Removing a record clears its slot; nothing moves.
//
// CLinkList<T>: a doubly linked list whose links are handed out as handles. The list object
// is the sentinel head; every link is itself a CLinkList object. A cursor remembers the link
// before the element last reached by index, so walking by increasing index costs one step
// per element.
#pragma once

#include <cstring>
#include <type_traits>

#include "tools/debugapi.h"

template <typename T, DWORD N>
class CContainer {
    static_assert(std::is_trivially_copyable_v<T>, "records are copied byte for byte");

public:
    // constexpr so that global registries are ready before any static constructor uses them.
    constexpr CContainer() : m_Slots{}, m_dwMemberCount(0) {}

    // Index of the slot the record went into; -1 when the table is full or the record is
    // all zero (it would read as a free slot).
    int Add(const T& record) {
        const DWORD dwMemberCount = N;
        DEBUG_Assert(m_dwMemberCount <= dwMemberCount);
        if (IsEmpty(record)) return -1;
        for (DWORD i = 0; i < N; ++i) {
            if (!IsEmpty(m_Slots[i])) continue;
            std::memcpy(&m_Slots[i], &record, sizeof(T));
            ++m_dwMemberCount;
            return static_cast<int>(i);
        }
        return -1;
    }

    // Clears the lowest slot holding exactly these bytes; its index, or -1.
    int Remove(const T& record) {
        if (IsEmpty(record)) return -1;
        for (DWORD i = 0; i < N; ++i) {
            if (std::memcmp(&m_Slots[i], &record, sizeof(T)) != 0) continue;
            std::memset(&m_Slots[i], 0, sizeof(T));
            --m_dwMemberCount;
            return static_cast<int>(i);
        }
        return -1;
    }

    int RemoveAt(DWORD dwMemberIndex) {
        if (!CheckIndex(dwMemberIndex)) return 1;
        if (!IsEmpty(m_Slots[dwMemberIndex])) {
            std::memset(&m_Slots[dwMemberIndex], 0, sizeof(T));
            --m_dwMemberCount;
        }
        return 1;
    }

    // 0 when the slot is free (out untouched).
    int Get(DWORD dwMemberIndex, T* out) const {
        if (!CheckIndex(dwMemberIndex) || IsEmpty(m_Slots[dwMemberIndex])) return 0;
        std::memcpy(out, &m_Slots[dwMemberIndex], sizeof(T));
        return 1;
    }

    int GetPtr(DWORD dwMemberIndex, T** out) {
        T* slot = GetPtr(dwMemberIndex);
        if (slot == nullptr) return 0;
        *out = slot;
        return 1;
    }

    // The slot's address, or null when it is free.
    T* GetPtr(DWORD dwMemberIndex) {
        if (!CheckIndex(dwMemberIndex) || IsEmpty(m_Slots[dwMemberIndex])) return nullptr;
        return &m_Slots[dwMemberIndex];
    }

    // Overwrites a used slot; a free slot, or an all-zero record, is refused with 0.
    int Set(DWORD dwMemberIndex, const T& record) {
        if (!CheckIndex(dwMemberIndex) || IsEmpty(m_Slots[dwMemberIndex]) || IsEmpty(record)) return 0;
        std::memcpy(&m_Slots[dwMemberIndex], &record, sizeof(T));
        return 1;
    }

    void Clear() {
        std::memset(static_cast<void*>(m_Slots), 0, sizeof m_Slots);
        m_dwMemberCount = 0;
    }

    DWORD GetCount() const { return m_dwMemberCount; }
    DWORD GetMax() const { return N; }

private:
    // A free slot is all zero bytes. Compared as a block: the tables are scanned whole on
    // every Add and lookup, and a record may be hundreds of bytes.
    static bool IsEmpty(const T& record) {
        static constexpr unsigned char kZero[sizeof(T)] = {};
        return std::memcmp(&record, kZero, sizeof(T)) == 0;
    }

    // Reports an impossible count or an index past the table; false when the call must be
    // ignored so that nothing outside the array is touched.
    bool CheckIndex(DWORD dwMemberIndex) const {
        const DWORD dwMemberCount = N;
        DEBUG_Assert(m_dwMemberCount <= dwMemberCount);
        DEBUG_Assert(dwMemberIndex < dwMemberCount);
        return dwMemberIndex < dwMemberCount;
    }

    T m_Slots[N];
    DWORD m_dwMemberCount;
};

template <typename T>
class CLinkList : public CMemObject {
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied byte for byte");

public:
    CLinkList() { Init(); }
    // Only the head is reset: the owner deletes every element before the list goes away.
    virtual ~CLinkList() { Init(); }
    CLinkList(const CLinkList&) = delete;
    CLinkList& operator=(const CLinkList&) = delete;

    void Init() {
        std::memset(static_cast<void*>(&m_Data), 0, sizeof(T));
        m_pPrev = nullptr;
        m_pNext = nullptr;
        m_dwMemberCount = 0;
        m_pCursor = this;
        m_dwCursorIndex = 0;
    }

    // Inserts a copy of data before hLink (null appends); the new link, or null when hLink
    // is not in the list.
    CLinkList* Insert(CLinkList* hLink, const T& data) {
        DWORD index = 0;
        CLinkList* before = FindBefore(hLink, &index);
        if (before == nullptr) return nullptr;
        auto* link = new (__FILE__, __LINE__) CLinkList;
        std::memcpy(static_cast<void*>(&link->m_Data), &data, sizeof(T));
        link->m_pPrev = before;
        link->m_pNext = before->m_pNext;
        before->m_pNext = link;
        if (link->m_pNext != nullptr) link->m_pNext->m_pPrev = link;
        ++m_dwMemberCount;
        SetCursor(before, index);
        return link;
    }

    int Delete(CLinkList* hLink) {
        DEBUG_Assert(m_dwMemberCount > 0 && hLink != NULL);
        if (m_dwMemberCount == 0 || hLink == nullptr) return 0;
        DWORD index = 0;
        CLinkList* before = FindBefore(hLink, &index);
        if (before == nullptr) return 0;
        Unlink(before, index);
        return 1;
    }

    int DeleteAt(DWORD index) {
        DEBUG_Assert(m_dwMemberCount > 0);
        if (index >= m_dwMemberCount) return 0;
        CLinkList* before = this;
        for (DWORD i = 0; i < index; ++i) before = before->m_pNext;
        Unlink(before, index);
        return 1;
    }

    // The data of hLink when it is in the list, else null.
    T* Find(CLinkList* hLink) {
        DEBUG_Assert(m_dwMemberCount > 0);
        if (hLink == nullptr) return nullptr;
        DWORD index = 0;
        return FindBefore(hLink, &index) != nullptr ? &hLink->m_Data : nullptr;
    }

    T* GetAt(DWORD index) {
        DEBUG_Assert(m_dwMemberCount > 0);
        if (index >= m_dwMemberCount) return nullptr;
        while (m_dwCursorIndex < index) {
            m_pCursor = m_pCursor->m_pNext;
            ++m_dwCursorIndex;
        }
        while (m_dwCursorIndex > index) {
            m_pCursor = m_pCursor->m_pPrev;
            --m_dwCursorIndex;
        }
        return &m_pCursor->m_pNext->m_Data;
    }

    DWORD GetCount() const { return m_dwMemberCount; }

private:
    // The link whose next is hLink (null hLink: the last link) and its position; null when
    // hLink is not in the list. The cursor is only moved once an operation succeeds.
    CLinkList* FindBefore(CLinkList* hLink, DWORD* index) {
        CLinkList* walk = this;
        DWORD i = 0;
        while (walk->m_pNext != hLink) {
            walk = walk->m_pNext;
            if (walk == nullptr) return nullptr;
            ++i;
        }
        *index = i;
        return walk;
    }

    void Unlink(CLinkList* before, DWORD index) {
        CLinkList* link = before->m_pNext;
        before->m_pNext = link->m_pNext;
        if (link->m_pNext != nullptr) link->m_pNext->m_pPrev = before;
        link->m_pNext = nullptr;
        delete link;
        --m_dwMemberCount;
        // The link before the removed position now stands before the element that took it.
        SetCursor(before, index);
    }

    void SetCursor(CLinkList* link, DWORD index) {
        m_pCursor = link;
        m_dwCursorIndex = index;
    }

    T m_Data;
    CLinkList* m_pPrev;
    CLinkList* m_pNext;
    DWORD m_dwMemberCount;
    CLinkList* m_pCursor;
    DWORD m_dwCursorIndex;
};

// CRingQueue<T, N>: a first-in first-out queue of N slots of a plain record copied whole.
// One slot always stays free (the queue is full when the slot after the write index is the
// read index), so at most N - 1 records wait. The oldest record lies one slot after the
// read index, the newest at the write index; a slot read out is not cleared.
template <typename T, DWORD N>
class CRingQueue {
    static_assert(std::is_trivially_copyable_v<T>, "records are copied byte for byte");
    static_assert(N >= 2, "one slot always stays free");

public:
    CRingQueue() { Clear(); }
    virtual ~CRingQueue() = default;

    void Clear() {
        std::memset(static_cast<void*>(m_Slots), 0, sizeof m_Slots);
        std::memset(static_cast<void*>(&m_Empty), 0, sizeof m_Empty);
        m_dwMemberCount = 0;
        m_dwRead = 0;
        m_dwWrite = 0;
    }

    // 0 when the queue is full.
    int Push(const T& record) {
        DWORD next = (m_dwWrite + 1) % N;
        if (next == m_dwRead) return 0;
        m_dwWrite = next;
        ++m_dwMemberCount;
        std::memcpy(static_cast<void*>(&m_Slots[m_dwWrite]), &record, sizeof(T));
        return 1;
    }

    // The oldest record; 0 when the queue is empty.
    int Pop(T* out) {
        if (m_dwRead == m_dwWrite) return 0;
        m_dwRead = (m_dwRead + 1) % N;
        std::memcpy(static_cast<void*>(out), &m_Slots[m_dwRead], sizeof(T));
        --m_dwMemberCount;
        return 1;
    }

    // Position 1 is the oldest waiting record. 0 when the queue is empty or the slot holds
    // an all-zero record.
    int GetAt(DWORD index, T* out) const {
        const DWORD dwMemberCount = N;
        DEBUG_Assert(m_dwMemberCount <= dwMemberCount);
        if (m_dwRead == m_dwWrite) return 0;
        const T& slot = m_Slots[(m_dwRead + index) % N];
        if (std::memcmp(&slot, &m_Empty, sizeof(T)) == 0) return 0;
        std::memcpy(static_cast<void*>(out), &slot, sizeof(T));
        return 1;
    }

    DWORD GetCount() const { return m_dwMemberCount; }
    DWORD GetCapacity() const { return N; }
    DWORD GetReadIndex() const { return m_dwRead; }

private:
    T m_Slots[N];
    DWORD m_dwMemberCount;
    T m_Empty;
    DWORD m_dwRead;
    DWORD m_dwWrite;
};
