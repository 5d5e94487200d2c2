// The text of recordings: reading with an error that names the line, and writing.
#include <time.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/recording.h"
#include "platform/win.h"

namespace plat::rec {

namespace {

// Turns recordings into text and back. Format writes a line with the magic word and version, the
// seed, the calendar and then one line per event; Parse accepts that form and insists on its
// order, with frames that never go back and nothing after the end. KeyName and KeyByName, like
// FormatCalendar and ParseCalendar, are opposites, so a change to one of a pair needs the same
// change in the other. Calendar values are milliseconds from 1970-01-01, with no time zone
// applied.
constexpr const char* kMagic = "kelvarin-input";
constexpr int kVersion = 1;

struct Named {
    int vk;
    const char* name;
};
constexpr Named kNames[] = {
    {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},       {VK_RETURN, "Return"},  {VK_SHIFT, "Shift"},
    {VK_CONTROL, "Control"}, {VK_MENU, "Alt"},     {VK_PAUSE, "Pause"},    {VK_CAPITAL, "CapsLock"},
    {VK_ESCAPE, "Escape"},  {VK_SPACE, "Space"},   {VK_PRIOR, "PageUp"},   {VK_NEXT, "PageDown"},
    {VK_END, "End"},        {VK_HOME, "Home"},     {VK_LEFT, "Left"},      {VK_UP, "Up"},
    {VK_RIGHT, "Right"},    {VK_DOWN, "Down"},     {VK_INSERT, "Insert"},  {VK_DELETE, "Delete"},
    {VK_LSHIFT, "LShift"},  {VK_RSHIFT, "RShift"}, {VK_LCONTROL, "LControl"}, {VK_RCONTROL, "RControl"},
    {VK_LMENU, "LAlt"},     {VK_RMENU, "RAlt"},
};

std::string Lower(std::string s) {
    // Through unsigned char, because tolower is undefined for a negative char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

template <typename T>
bool Number(const std::string& s, T* out) {
    // The whole string has to be the number: "12x", a leading plus sign and a value too large for
    // T all fail. A failed call may still have written out, as "12x" does.
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, *out);
    return ec == std::errc() && p == end;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe between 0 and 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is
    // 719468, so the result is day 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Splits at any run of blanks or tabs; a blank line gives an empty list, which Parse skips.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

std::string KeyName(int vk) {
    for (const Named& n : kNames)
        if (n.vk == vk) return n.name;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
    if (vk >= VK_F1 && vk < VK_F1 + 24) return "F" + std::to_string(vk - VK_F1 + 1);
    char buf[8];
    // The fallback for codes without a name. The mask keeps it to two digits, a form that
    // KeyByName reads back.
    std::snprintf(buf, sizeof buf, "0x%02X", vk & 0xFF);
    return buf;
}

// Ignores case and returns 0 for a name it does not know, which Parse takes as the error.
int KeyByName(const std::string& name) {
    const std::string l = Lower(name);
    for (const Named& n : kNames)
        if (Lower(n.name) == l) return n.vk;
    // Comes before the F keys, so "f" alone is the letter while "f5" goes on to the next test and
    // gives VK_F1 + 4.
    if (l.size() == 1 && std::isalnum(static_cast<unsigned char>(l[0]))) return std::toupper(static_cast<unsigned char>(l[0]));
    int v = 0;
    if (l.size() >= 2 && l[0] == 'f' && Number(l.substr(1), &v) && v >= 1 && v <= 24) return VK_F1 + v - 1;
    if (l.size() > 2 && l.starts_with("0x")) {
        const char* b = l.data() + 2;
        auto [p, ec] = std::from_chars(b, l.data() + l.size(), v, 16);
        // "0xBA" gives 186. "0x0" is refused because 0 already means no key, and "0x100" because
        // codes end at 255.
        if (ec == std::errc() && p == l.data() + l.size() && v > 0 && v < 256) return v;
    }
    return 0;
}

std::string FormatCalendar(int64_t ms) {
    // Rounds down before 1970 as well, so the milliseconds never come out negative: -1 ms becomes
    // second -1 and .999.
    int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const time_t t = static_cast<time_t>(secs);
    struct tm tm {};
    // The value is local time already, so it is split up as if it were UTC; localtime_r would
    // shift it a second time.
    gmtime_r(&t, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms - secs * 1000));
    return buf;
}

bool ParseCalendar(const std::string& text, int64_t* ms) {
    int y, mo, d, h, mi, s, milli = 0, used = 0;
    const std::string t = text;
    // %n stores how many characters were read and is not counted in the result, so six means that
    // all the fields were found.
    if (std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return false;
    size_t at = static_cast<size_t>(used);
    if (at < t.size()) {
        // A fraction is a point and exactly three characters: ".500" is read, ".5" is refused.
        if (t[at] != '.' || t.size() - at != 4) return false;
        if (!Number(t.substr(at + 1), &milli)) return false;
    }
    // February has 29 here; the leap year test below takes the day away again in a year such as
    // 2100.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The signs are tested too, since sscanf and Number both accept a minus: ".-12" would
    // otherwise pass as a fraction.
    if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || s > 59 || h < 0 ||
        mi < 0 || s < 0 || milli < 0)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap) return false;
    *ms = ((DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 24 + h) * 60 + mi) * 60000LL +
          s * 1000LL + milli;
    return true;
}

bool Parse(const std::string& text, Recording* out, std::string* error) {
    // Filled in place of out, which is replaced only at the very end, so a failed parse leaves the
    // caller's recording as it was.
    Recording r;
    bool magic = false, seed = false, calendar = false;
    uint64_t lastFrame = 0;
    bool ended = false;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, raw)) {
        ++number;
        // Cuts a comment off anywhere in the line, so no word can contain a "#". Without one, find
        // returns npos and substr keeps the whole line.
        std::string line = raw.substr(0, raw.find('#'));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        if (!magic) {
            int version = 0;
            if (w.size() != 2 || w[0] != kMagic || !Number(w[1], &version)) return fail("not a recording (it starts with \"kelvarin-input 1\")");
            if (version != kVersion) return fail("version " + w[1] + " is not known (this program reads version 1)");
            magic = true;
            continue;
        }
        if (w[0][0] != '@') {
            // Events mark the end of the header. Before the first of them, the seed and the
            // calendar may come in either order.
            if (!r.events.empty()) return fail("\"" + w[0] + "\" belongs before the first frame");
            if (w[0] == "seed") {
                if (w.size() != 2 || !Number(w[1], &r.seed)) return fail("the seed is not a number");
                seed = true;
            } else if (w[0] == "calendar") {
                if (w.size() != 3 || !ParseCalendar(w[1] + " " + w[2], &r.calendarMs))
                    return fail("the calendar is not YYYY-MM-DD hh:mm:ss[.mmm]");
                calendar = true;
            } else {
                return fail("\"" + w[0] + "\" is not a header line (seed, calendar) nor a frame (@N)");
            }
            continue;
        }
        if (!seed || !calendar) return fail("the seed and the calendar come before the first frame");
        if (ended) return fail("nothing follows the end");
        Event e;
        // "@12" gives 12; a lone "@" leaves an empty string, which Number refuses.
        if (!Number(w[0].substr(1), &e.frame)) return fail("\"" + w[0] + "\" is not a frame number");
        if (e.frame > kMaxFrame) return fail("frame " + w[0].substr(1) + " is beyond the last one allowed (" + std::to_string(kMaxFrame) + ")");
        // An equal number is fine, since several events may share a frame.
        if (e.frame < lastFrame) return fail("frame " + std::to_string(e.frame) + " comes after frame " + std::to_string(lastFrame));
        if (w.size() < 2) return fail("frame " + std::to_string(e.frame) + " says nothing");
        const std::string& what = w[1];
        // The size test above keeps this subtraction from wrapping below zero. The branches below
        // check args before they touch w[2] or w[3].
        const size_t args = w.size() - 2;
        if (what == "step") {
            e.kind = Event::Kind::Step;
            if (args != 1 || !Number(w[2], &e.value) || e.value < 0 || e.value > kMaxStep)
                return fail("a step is a number of milliseconds from 0 to " + std::to_string(kMaxStep));
        } else if (what == "calendar") {
            e.kind = Event::Kind::Calendar;
            if (args != 2 || !ParseCalendar(w[2] + " " + w[3], &e.value)) return fail("the calendar is not YYYY-MM-DD hh:mm:ss[.mmm]");
        } else if (what == "down" || what == "up" || what == "repeat") {
            e.kind = what == "down" ? Event::Kind::KeyDown : what == "up" ? Event::Kind::KeyUp : Event::Kind::KeyRepeat;
            if (args != 1) return fail("\"" + what + "\" takes one key");
            e.value = KeyByName(w[2]);
            if (e.value == 0) return fail("\"" + w[2] + "\" is not a key name");
        } else if (what == "focus") {
            e.kind = Event::Kind::Focus;
            if (args != 1 || (w[2] != "on" && w[2] != "off")) return fail("focus is \"on\" or \"off\"");
            e.value = w[2] == "on";
        } else if (what == "mark") {
            e.kind = Event::Kind::Mark;
            if (args != 1) return fail("a mark is one word");
            e.name = w[2];
        } else if (what == "end") {
            e.kind = Event::Kind::End;
            if (args != 0) return fail("\"end\" takes nothing");
            ended = true;
        } else {
            return fail("\"" + what + "\" is not step, calendar, down, up, repeat, focus, mark or end");
        }
        lastFrame = e.frame;
        r.events.push_back(std::move(e));
    }
    ++number;
    if (!magic) return fail("not a recording (it is empty)");
    if (!seed || !calendar) return fail("the seed or the calendar is missing");
    *out = std::move(r);
    return true;
}

bool ReadFile(const std::string& path, Recording* out, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    std::string why;
    if (Parse(text.str(), out, &why)) return true;
    if (error) *error = path + ": " + why;
    return false;
}

// Gives the line without its newline, which the callers add. The words have to match those that
// Parse compares with.
std::string FormatEvent(const Event& e) {
    std::string s = "@" + std::to_string(e.frame) + " ";
    switch (e.kind) {
        case Event::Kind::Step: return s + "step " + std::to_string(e.value);
        case Event::Kind::Calendar: return s + "calendar " + FormatCalendar(e.value);
        case Event::Kind::KeyDown: return s + "down " + KeyName(static_cast<int>(e.value));
        case Event::Kind::KeyUp: return s + "up " + KeyName(static_cast<int>(e.value));
        case Event::Kind::KeyRepeat: return s + "repeat " + KeyName(static_cast<int>(e.value));
        case Event::Kind::Focus: return s + (e.value ? "focus on" : "focus off");
        case Event::Kind::Mark: return s + "mark " + e.name;
        case Event::Kind::End: return s + "end";
    }
    return s;
}

// With no events this is just the header, which is how the recorder begins a file before it adds
// its events one at a time.
std::string Format(const Recording& r) {
    std::string s = std::string(kMagic) + " " + std::to_string(kVersion) + "\nseed " + std::to_string(r.seed) +
                    "\ncalendar " + FormatCalendar(r.calendarMs) + "\n";
    for (const Event& e : r.events) s += FormatEvent(e) + "\n";
    return s;
}

}  // namespace plat::rec
