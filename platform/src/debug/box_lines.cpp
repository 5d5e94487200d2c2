#include "debug/box_lines.h"

#include <vector>

namespace plat::box {

namespace {

struct Glyph {
    size_t begin, end;  // its bytes in the text
    char32_t code;
};

// One code point of UTF-8 at `at`; a byte that starts none stands for itself.
Glyph Next(const std::string& text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length <= 1 || at + size_t(length) > text.size()) return {at, at + 1, lead};
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + size_t(i)]);
        if ((c & 0xC0) != 0x80) return {at, at + 1, lead};
        code = code << 6 | (c & 0x3F);
    }
    return {at, at + size_t(length), code};
}

bool Wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

bool Blank(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Marks that end a phrase or close a bracket: they stay with the character before them.
bool Closing(char32_t c) {
    switch (c) {
        case ',': case '.': case ';': case ':': case '!': case '?': case ')': case ']': case '}':
        case 0x3001: case 0x3002: case 0x300B: case 0x300D: case 0x300F: case 0x3011:
        case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F:
            return true;
        default: return false;
    }
}

// Marks that open a bracket: they stay with the character after them.
bool Opening(char32_t c) {
    return c == '(' || c == '[' || c == '{' || c == 0x300A || c == 0x300C || c == 0x300E || c == 0x3010 ||
           c == 0xFF08;
}

void BreakLine(const std::vector<Glyph>& line, const std::string& text, int columns, std::string& out) {
    size_t start = 0;  // the glyph the output line starts with
    while (start < line.size()) {
        int width = 0;
        // The glyphs a break could come before: the last one, and the last one after a blank
        // or a wide closing mark with the line at least half full (a phrase's end reads
        // better than a break inside a word).
        size_t end = start, breakAt = 0, phraseAt = 0;
        for (; end < line.size(); ++end) {
            const int w = Wide(line[end].code) ? 2 : 1;
            if (end > start) {
                const char32_t before = line[end - 1].code, here = line[end].code;
                const bool phrase = Blank(before) || (Closing(before) && Wide(before));
                if (!Blank(here) && (phrase || ((Wide(before) || Wide(here)) && !Closing(here) && !Opening(before)))) {
                    breakAt = end;
                    if (phrase && 2 * width >= columns) phraseAt = end;
                }
            }
            if (width + w > columns && !Blank(line[end].code) && end > start) break;
            width += w;
        }
        if (end == line.size()) {
            // Blanks past the width would widen the box as much as characters do.
            size_t last = end;
            while (width > columns && last > start && Blank(line[last - 1].code)) width -= Wide(line[--last].code) ? 2 : 1;
            if (last > start) out.append(text, line[start].begin, line[last - 1].end - line[start].begin);
            return;
        }
        const size_t cut = phraseAt > start ? phraseAt : breakAt > start ? breakAt : end;
        size_t last = cut;
        while (last > start && Blank(line[last - 1].code)) --last;
        if (last > start) out.append(text, line[start].begin, line[last - 1].end - line[start].begin);
        out += '\n';
        start = cut;
        while (start < line.size() && Blank(line[start].code)) ++start;
    }
}

}  // namespace

std::string BreakLongLines(const std::string& text, int columns) {
    std::string out;
    std::vector<Glyph> line;
    for (size_t at = 0; at <= text.size();) {
        if (at == text.size() || text[at] == '\n') {
            BreakLine(line, text, columns, out);
            if (at < text.size()) out += '\n';
            line.clear();
            ++at;
            continue;
        }
        line.push_back(Next(text, at));
        at = line.back().end;
    }
    return out;
}

}  // namespace plat::box
