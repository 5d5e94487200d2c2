#include "3d/mscript.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "tools/debugapi.h"
#include "tools/zestring.h"

CContainer<MSC_ActionItem, MSC_MAX_ACTION> g_MSC_ActionList;

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The first used entry, in slot order, whose keyword is exactly the word; null when none.
// The walk stops once it has seen as many used slots as the table counts.
MSC_ActionItem* FindAction(const char* word) {
    DWORD seen = 0;
    for (DWORD i = 0; i < MSC_MAX_ACTION && seen < g_MSC_ActionList.GetCount(); ++i) {
        MSC_ActionItem* item = g_MSC_ActionList.GetPtr(i);
        if (item == nullptr) continue;
        ++seen;
        if (std::strcmp(item->szName, word) == 0) return item;
    }
    return nullptr;
}

void RefuseAdd(const char* reason, const char* keyword) {
    char text[512];
    std::snprintf(text, sizeof text, "MSC_AddAction : %s - %s", reason, keyword ? keyword : "(null)");
    DEBUG_OutputFileLine(__FILE__, __LINE__);
    OutputDebugStringA(text);
    OutputDebugStringA("\n");
}

}  // namespace

int MSC_ReadWord(const char** cursor, char* word, int size) {
    const char* p = *cursor;
    while (*p && IsBlank(*p)) ++p;
    int n = 0;
    while (*p && !IsBlank(*p) && n < size - 1) word[n++] = *p++;
    if (size > 0) word[n < size ? n : size - 1] = 0;
    *cursor = p;
    return n > 0 ? 1 : 0;
}

int MSC_AddAction(const char* keyword, MSC_Handler handler) {
    if (keyword == nullptr || keyword[0] == 0) {
        RefuseAdd("关键字为空", keyword);
        return 0;
    }
    // The record holds 31 characters: a longer keyword cut to fit would answer to a
    // different word than the one registered.
    if (std::strlen(keyword) > MSC_MAX_KEYWORD) {
        RefuseAdd("关键字超过 31 个字符", keyword);
        return 0;
    }
    if (handler == nullptr) {
        RefuseAdd("关键字没有处理函数", keyword);
        return 0;
    }
    if (FindAction(keyword) != nullptr) {
        char text[512];
        std::snprintf(text, sizeof text, "MSC_AddAction : 当前动作列表中已经包含此关键字 - %s", keyword);
        DEBUG_OutputFileLine(__FILE__, __LINE__);
        OutputDebugStringA(text);
        DEBUG_OutputFileLine(__FILE__, __LINE__);
        OutputDebugStringA("\n");
        return 0;
    }
    MSC_ActionItem item{};
    std::memcpy(item.szName, keyword, std::strlen(keyword));
    item.lpHandler = handler;
    return g_MSC_ActionList.Add(item) >= 0 ? 1 : 0;
}

void MSC_DelAction(const char* keyword) {
    if (keyword == nullptr) return;
    for (DWORD i = 0; i < MSC_MAX_ACTION; ++i) {
        const MSC_ActionItem* item = g_MSC_ActionList.GetPtr(i);
        if (item != nullptr && std::strcmp(item->szName, keyword) == 0) g_MSC_ActionList.RemoveAt(i);
    }
}

int MSC_Action(const char* line, void* lpParam) {
    if (line == nullptr) line = "";
    char word[MSC_MAX_WORD + 1];
    const char* arguments = line;
    MSC_ReadWord(&arguments, word, sizeof word);
    MSC_ActionItem* item = word[0] ? FindAction(word) : nullptr;
    if (item != nullptr) {
        item->lpHandler(arguments, lpParam);
        return 1;
    }
    // The lines come from the data's key files: an unknown word is the file's fault, told
    // in the box, and the line runs as nothing (no assertion over a source line). A damaged
    // file's word is shown escaped, not as its bytes.
    char shown[MSC_MAX_WORD + 1];
    StrPrintable(shown, sizeof shown, word);
    char text[512];
    std::snprintf(text, sizeof text, "MSC_Action : 当前动作列表中未包含此关键字 - %s", shown);
    DEBUG_Error(nullptr, 0, text, nullptr);
    return 0;
}
