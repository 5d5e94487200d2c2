#include "menu/boxtext.h"

#include <algorithm>
#include <cstring>

#include "tools/zestring.h"

namespace {

// A piece of the text no line breaks inside.
struct Piece {
    std::string text;
    bool spaceBefore = false;  // a space stood before it (shown only inside a line)
    int feedsBefore = 0;       // line feeds that stood before it
};

bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Bytes of the character at p: 2 for a double-byte character with its trail byte, else 1.
size_t CharBytes(const char* p) { return IsLead(static_cast<unsigned char>(p[0])) && p[1] != 0 ? 2 : 1; }

// （ 《 “ ‘ 「 『 【 and their single-byte kin: they stay with what follows.
bool IsOpeningMark(const char* p, size_t bytes) {
    static const char* const kMarks[] = {"（", "《", "“", "‘", "「", "『", "【", "〈", "［", "｛"};
    if (bytes == 1) return *p == '(' || *p == '[' || *p == '{';
    for (const char* mark : kMarks)
        if (std::strncmp(p, mark, 2) == 0) return true;
    return false;
}

std::vector<Piece> Pieces(const char* text) {
    std::vector<Piece> out;
    bool space = false;
    int feeds = 0;
    // The piece that takes what follows (after an opening mark).
    bool glueNext = false;
    const char* p = text;
    while (*p) {
        if (*p == '\n') {
            ++feeds;
            space = false;
            glueNext = false;
            ++p;
            continue;
        }
        if (*p == '\r') {
            ++p;
            continue;
        }
        if (*p == ' ' || *p == '\t') {
            space = true;
            glueNext = false;
            ++p;
            continue;
        }
        size_t bytes = CharBytes(p);
        if (bytes == 1) {
            // A word: single-byte characters up to a space, a line feed or a double-byte one.
            while (p[bytes] && p[bytes] != ' ' && p[bytes] != '\t' && p[bytes] != '\n' && p[bytes] != '\r' &&
                   !IsLead(static_cast<unsigned char>(p[bytes])))
                ++bytes;
        }
        const std::string piece(p, bytes);
        const bool closing = StrClosingMarkBytes(p) > 0;
        // A closing mark stays with what it closes, an opening one with what it opens.
        if (!out.empty() && !space && feeds == 0 && (glueNext || closing)) {
            out.back().text += piece;
        } else {
            out.push_back(Piece{piece, space, feeds});
        }
        glueNext = IsOpeningMark(p, CharBytes(p)) && bytes == CharBytes(p);
        space = false;
        feeds = 0;
        p += bytes;
    }
    // Line feeds at the very end start no line.
    return out;
}

// Bytes of the longest head of the word that fits maxBytes: cut after its last path
// separator within them when it has one, else at the last whole character.
size_t CutWord(const std::string& word, size_t maxBytes) {
    size_t cut = 0;
    while (cut < word.size()) {
        const size_t n = CharBytes(word.c_str() + cut);
        if (cut + n > maxBytes) break;
        cut += n;
    }
    if (cut == 0) return std::min(word.size(), CharBytes(word.c_str()));
    if (cut == word.size()) return cut;
    for (size_t i = cut; i > 1; --i)
        if (word[i - 1] == '\\' || word[i - 1] == '/') return i;
    return cut;
}

// The lines, and in *cuts how many times a word had to be cut.
std::vector<std::string> Break(const char* text, int maxWidth, int fontHeight, int* cuts);

}  // namespace

int MENU_TextWidth(const std::string& line, int fontHeight) {
    return static_cast<int>(line.size()) * fontHeight / 2;
}

std::vector<std::string> MENU_BreakLines(const char* text, int maxWidth, int fontHeight) {
    int cuts = 0;
    return Break(text, maxWidth, fontHeight, &cuts);
}

namespace {

std::vector<std::string> Break(const char* text, int maxWidth, int fontHeight, int* cuts) {
    *cuts = 0;
    std::vector<std::string> lines;
    if (text == nullptr || text[0] == 0) return lines;
    const int half = std::max(1, fontHeight / 2);
    const size_t maxBytes = static_cast<size_t>(std::max(2, maxWidth / half));
    std::string line;
    const std::vector<Piece> pieces = Pieces(text);
    for (const Piece& piece : pieces) {
        for (int k = 0; k < piece.feedsBefore; ++k) {
            lines.push_back(line);
            line.clear();
        }
        std::string rest = piece.text;
        bool space = piece.spaceBefore && !line.empty();
        while (!rest.empty()) {
            const size_t need = (space ? 1 : 0) + rest.size();
            if (line.size() + need <= maxBytes) {
                if (space) line += ' ';
                line += rest;
                break;
            }
            if (!line.empty()) {
                lines.push_back(line);
                line.clear();
                space = false;
                continue;
            }
            // A piece longer than a whole line.
            const size_t cut = CutWord(rest, maxBytes);
            lines.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
            ++*cuts;
        }
    }
    if (!pieces.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::string> MENU_BalancedLines(const char* text, int maxWidth, int fontHeight, int* width) {
    int cuts = 0, narrowCuts = 0;
    std::vector<std::string> best = Break(text, maxWidth, fontHeight, &cuts);
    // Narrower widths take no fewer lines and cut no fewer words: the narrowest with as
    // many lines and cuts as the widest.
    const auto asGood = [&](const std::vector<std::string>& lines, int n) { return lines.size() <= best.size() && n <= cuts; };
    int lo = 1, hi = maxWidth;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (const std::vector<std::string> lines = Break(text, mid, fontHeight, &narrowCuts); asGood(lines, narrowCuts))
            hi = mid;
        else
            lo = mid + 1;
    }
    if (std::vector<std::string> narrow = Break(text, hi, fontHeight, &narrowCuts); asGood(narrow, narrowCuts))
        best = std::move(narrow);
    int widest = 0;
    for (const std::string& line : best) widest = std::max(widest, MENU_TextWidth(line, fontHeight));
    if (width != nullptr) *width = widest;
    return best;
}
