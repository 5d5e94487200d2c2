/*
 * Reads description text into sections of key and value pairs, and turns single values into
 * checked numbers and lists. ParseDesc cuts and trims the text as UTF-8 and converts each name and
 * value to GBK as it stores them, so lookups compare GBK bytes. Failures are
 * std::invalid_argument, and each level puts its own place in front: the caller's label, the line,
 * then the file path.
 */
#include "lib/desc_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "lib/bytes.h"
#include "platform/files.h"

namespace kt {

namespace {

std::string Trim(const std::string& s) {
    // Lines are cut at "\n" alone, so the "\r" of a CRLF file is removed here.
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string ToGbkText(const std::string& utf8, const std::string& what) {
    std::string gbk = plat::Utf8ToGbk(utf8.c_str(), utf8.size());
    // Converting back exposes a loss: a character replaced by "?" no longer equals the input,
    // while a real "?" does.
    if (plat::GbkToUtf8(gbk.c_str(), gbk.size()) != utf8)
        throw std::invalid_argument(what + ": not UTF-8, or a character that GBK cannot hold");
    return gbk;
}

std::string DescSection::Get(const std::string& key, const std::string& fallback) const {
    // Searching from the back lets the last of several equal keys win. A key with an empty value
    // counts as found and gives "", not the fallback.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        if (it->first == key) return it->second;
    return fallback;
}

bool DescSection::Has(const std::string& key) const {
    for (const auto& kv : keys)
        if (kv.first == key) return true;
    return false;
}

std::int64_t DescSection::GetInt(const std::string& key, std::int64_t fallback) const {
    // The fallback covers a missing key only; "fps=" with nothing after it throws.
    return Has(key) ? ParseInt(Get(key), "[" + name + "] " + key) : fallback;
}

std::vector<std::string> DescSection::All(const std::string& key) const {
    std::vector<std::string> out;
    for (const auto& kv : keys)
        if (kv.first == key) out.push_back(kv.second);
    return out;
}

std::int64_t ParseInt(const std::string& text, const std::string& what) {
    const std::string t = Trim(text);
    char* end = nullptr;
    // strtoll sets errno on failure but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    // Base 0 picks the base from the prefix: 0x means hexadecimal and a leading 0 octal, so "010"
    // is 8.
    const long long v = std::strtoll(t.c_str(), &end, 0);
    // The range spans signed and unsigned 32-bit values, so 0xFFFFFFFF comes back as 4294967295,
    // not -1. Empty text needs its own test because strtoll stops at once on the final zero byte,
    // as after a full parse.
    if (t.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > UINT32_MAX)
        throw std::invalid_argument(what + ": \"" + text + "\" is not a 32-bit number");
    return v;
}

std::int32_t ParseInt32(const std::string& text, const std::string& what) {
    const std::int64_t v = ParseInt(text, what);
    // Only the upper end needs a test, since ParseInt has already refused anything below
    // INT32_MIN.
    if (v > INT32_MAX) throw std::invalid_argument(what + ": \"" + text + "\" is above 2147483647");
    return static_cast<std::int32_t>(v);
}

std::uint8_t ParseByte(const std::string& text, const std::string& what) {
    const std::int64_t v = ParseInt(text, what);
    if (v < 0 || v > 255) throw std::invalid_argument(what + ": \"" + text + "\" is not a number from 0 to 255");
    return static_cast<std::uint8_t>(v);
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    // The added comma flushes the last word. Empty words are dropped, so "1,,2" gives two words
    // and blank text gives none.
    for (char c : text + ",") {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    return out;
}

std::vector<DescSection> ParseDesc(const std::string& utf8Text) {
    std::vector<DescSection> out;
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos <= utf8Text.size()) {
        std::size_t eol = utf8Text.find('\n', pos);
        if (eol == std::string::npos) eol = utf8Text.size();
        const std::string line = Trim(utf8Text.substr(pos, eol - pos));
        pos = eol + 1;
        // Counted before blank lines and comments are skipped, so messages match the line numbers
        // of an editor.
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(lineNo);
        // Tested before the search for "=", so "[a=b]" is a header.
        if (line.front() == '[' && line.back() == ']') {
            out.push_back({ToGbkText(Trim(line.substr(1, line.size() - 2)), where), {}, lineNo});
            continue;
        }
        // The first "=" splits, so a value may contain more of them; a line that starts with "="
        // has no key and is refused.
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            throw std::invalid_argument("line " + std::to_string(lineNo) + ": expected [section] or key=value");
        if (out.empty()) out.push_back({"", {}, 0});
        out.back().keys.emplace_back(ToGbkText(Trim(line.substr(0, eq)), where), ToGbkText(Trim(line.substr(eq + 1)), where));
    }
    return out;
}

std::vector<DescSection> LoadDescFile(const std::string& hostPath) {
    Bytes data;
    if (!ReadFile(hostPath, data)) throw std::invalid_argument("cannot read " + hostPath);
    try {
        return ParseDesc(std::string(data.begin(), data.end()));
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(hostPath + ": " + e.what());
    }
}

std::string DescSection::Where() const { return "[" + name + "] (line " + std::to_string(line) + ")"; }

void DescSection::OnlyKeys(std::initializer_list<const char*> known) const {
    for (const auto& kv : keys)
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return kv.first == k; }))
            throw std::invalid_argument(Where() + ": unknown key \"" + kv.first + "\"");
}

}  // namespace kt
