/*
 * Remembers which virtual keys went down while the console stood open, so that their later
 * messages can still be kept from the game once it has closed.
 */
#include "core/keptkeys.h"

bool CKeptKeys::Keeps(UINT msg, WPARAM wParam, bool open) {
    const size_t vk = static_cast<size_t>(wParam & 0xFF);
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (open) m_Held.set(vk);
            m_bLastKeyKept = m_Held.test(vk);
            return m_bLastKeyKept;
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            // Read before the reset below, which would otherwise wipe the answer.
            const bool kept = open || m_Held.test(vk);
            m_Held.reset(vk);
            return kept;
        }
        case WM_CHAR:
        case WM_SYSCHAR: return open || m_bLastKeyKept;
        case WM_IME_COMPOSITION:
        case WM_IME_CHAR: return open;
        case WM_ACTIVATEAPP:
            m_Held.reset();
            m_bLastKeyKept = false;
            return false;
        default: return false;
    }
}
