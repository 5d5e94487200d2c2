/*
 * Turns a script file into a table of command lines and carries them out, a batch per frame.
 * LoadScriptFile fills the shared tables, RunScript marks the engine running, and Run takes the
 * current line, evaluates it as an expression and steps on. Commands steer this through the same
 * globals: a jump rewrites the current line index, and a wait message makes Run return until
 * OnMessage clears it. Loading or clearing the table raises a serial number that Run compares
 * around a command and around the end message. The last part connects one engine to the console
 * and the event queue.
 */
#include "world/scriptengine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "draw/ddfade.h"
#include "platform/files.h"
#include "platform/win.h"
#include "core/console.h"
#include "core/eventqueue.h"
#include "core/flipenable.h"
#include "core/gameglobals.h"
#include "core/random.h"
#include "tools/zestring.h"
#include "world/scriptcmd.h"

char g_ScriptLines[SCRIPT_MAX_LINES][SCRIPT_LINE_SIZE];
int g_nScriptLineCount = 0;
// Index from 0 of the line Run is on. Run adds one after a command returns, so a command that
// jumps must leave the index one short of its target.
int g_nScriptCurLine = 0;
char g_szScriptFile[256] = {};
ScriptLabel g_ScriptLabels[_MAX_NUMBER_OF_LABEL];
SCRIPT_VAR g_ScriptVars[SCRIPT_MAX_VARS];
SCRIPT_FLAG g_ScriptFlags[SCRIPT_MAX_FLAGS];

// The codes are what SCRIPT_Operate switches on, so a new operator needs an entry here and a case
// there. Lookup is by exact text, so the order matters only for the closing entry with code 0.
const SCRIPT_OPERATOR g_ScriptOperators[SCRIPT_MAX_OPERATORS] = {
    {"*", 240},   {"/", 241},  {"%", 242},  {"+", 224},  {"-", 225},  {"<<", 208}, {">>", 209}, {"<", 192},
    {"<=", 193},  {">", 194},  {">=", 195}, {"==", 176}, {"!=", 177}, {"&", 160},  {"^", 144},  {"|", 128},
    {"&&", 112},  {"||", 96},  {"=", 80},   {"+=", 81},  {"-=", 82},  {"*=", 83},  {"/=", 84},  {"%=", 85},
    {">>=", 86},  {"<<=", 87}, {"&=", 88},  {"^=", 89},  {"|=", 90},  {"", 0},
};

namespace {

// Moves on whenever the line table is loaded or cleared, so a step of Run can tell that
// the line it ran replaced or abandoned the script under it.
unsigned g_nTableSerial = 0;

// The first line of the last loaded file that a "(" stays open on, counted from 1; 0 none.
int g_nCutLine = 0;

// Null while no scene engine is connected; the link functions below test it at the time of the
// call.
CScriptEngine* g_pSceneEngine = nullptr;

// The comparison in LoadScriptFile takes in the terminating zero, so 16 bytes must match, not just
// the 15 visible ones.
const char kScriptHeader[] = "RPG Script file";
// The key byte sits at offset 80, the line count in bytes 84 to 87, and the text starts at 88.
constexpr long kHeaderSize = 88;

// ---------------------------------------------------------------- expressions

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII letters alone: an underscore or a byte of a Chinese character ends a name.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// True for an empty text as well, and false for a signed one, since "-" is no digit.
bool AllDigits(const std::string& s) {
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// A letter followed by letters and digits.
bool IsName(const std::string& s, size_t length) {
    // Tests just the first `length` characters, so callers can check the part before a "(" without
    // cutting it out.
    if (length == 0 || !IsLetter(s[0])) return false;
    for (size_t i = 1; i < length; ++i)
        if (!IsLetter(s[i]) && !IsDigit(s[i])) return false;
    return true;
}

// The ")" that closes the "(" at `open`, or npos.
size_t ClosingParen(const std::string& s, size_t open) {
    // In "F(G(1))" with `open` at 1 the depth goes 1, 2, 1, 0 and the result is 6, the last
    // bracket rather than the first ")".
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        if (s[i] == '(') ++depth;
        if (s[i] == ')' && --depth == 0) return i;
    }
    return std::string::npos;
}

// 0 means "not an operator", which no real entry uses.
int OperatorCode(const std::string& text) {
    for (const SCRIPT_OPERATOR& op : g_ScriptOperators) {
        if (op.nCode == 0) break;
        if (text == op.szText) return op.nCode;
    }
    return 0;
}

// A name with its parenthesised part, the ")" closing the first "(" standing last.
bool IsCall(const std::string& s) {
    // "F(1)+G(2)" fails the last test: its first bracket closes before the end, so it is an
    // operation and not one call.
    size_t open = s.find('(');
    return open != std::string::npos && IsName(s, open) && ClosingParen(s, open) == s.size() - 1;
}

int EvaluateText(const std::string& text);

// Whatever is neither a number nor a whole call, such as an operator standing where a value
// belongs, counts as 0.
int EvaluateOperand(const std::string& text) {
    if (AllDigits(text)) return StrToInt(text.c_str());
    if (IsCall(text)) return EvaluateText(text);
    return 0;
}

// Left operand, operator and right operand, read one after the other from the start.
int EvaluateBinary(const std::string& t) {
    // There is no precedence and no chaining: reading stops after three tokens, so "1+2*3" gives 3
    // and the "*3" is ignored.
    std::string tokens[3];
    int count = 0;
    size_t pos = 0;
    while (count < 3 && pos < t.size()) {
        const char c = t[pos];
        if (IsDigit(c)) {
            size_t end = pos;
            while (end < t.size() && IsDigit(t[end])) ++end;
            // At most 23 digits are kept, but the position still moves past the whole run, so the
            // surplus is not read as another token.
            tokens[count++] = t.substr(pos, std::min<size_t>(end - pos, 23));
            pos = end;
        } else if (IsLetter(c)) {
            size_t end = pos;
            while (end < t.size() && (IsLetter(t[end]) || IsDigit(t[end]))) ++end;
            std::string name = t.substr(pos, std::min<size_t>(end - pos, 23));
            if (end < t.size() && t[end] == '(') {
                // The brackets are taken whole, so operators inside the arguments stay part of
                // this operand: "GetFlag(a)==1" splits into "GetFlag(a)", "==" and "1".
                size_t close = ClosingParen(t, end);
                if (close == std::string::npos) break;
                tokens[count++] = (name + t.substr(end, close - end + 1)).substr(0, 255);
                pos = close + 1;
            } else {
                // A bare name calls the command without arguments.
                tokens[count++] = name + "()";
                pos = end;
            }
        } else if (c != '(' && c != ')') {
            size_t length = 0;
            // Longest match first, or ">>=" would be read as ">". For "<<2" the three-character
            // try fails and "<<" is taken.
            for (size_t n = 3; n >= 1 && length == 0; --n)
                if (pos + n <= t.size() && OperatorCode(t.substr(pos, n)) != 0) length = n;
            // A character that starts no operator ends the reading, a space included. "1 + 2"
            // therefore gives 1, and a call followed by blanks still runs as a single token.
            if (length == 0) break;
            tokens[count++] = t.substr(pos, length);
            pos += length;
        } else {
            break;
        }
    }
    if (count == 0) return 0;
    const int left = EvaluateOperand(tokens[0]);
    if (count < 2) return left;
    // Both sides are evaluated before the operator is looked at, so && and || do not
    // short-circuit: a command on the right runs whatever the left gave.
    const int right = EvaluateOperand(tokens[2]);
    return SCRIPT_Operate(OperatorCode(tokens[1]), left, right);
}

// Sorts the text by shape: number, plain call, call around an expression, or operation.
// IF(GetFlag(a)==1) has two "(", so its inside is evaluated first; if that gives 1, the text
// becomes IF(1), which goes to the command table.
int EvaluateText(const std::string& t) {
    if (AllDigits(t)) return StrToInt(t.c_str());
    const size_t open = t.find('(');
    if (open == std::string::npos || !IsName(t, open)) return EvaluateBinary(t);
    // A simple call goes to the command table as it stands.
    const bool oneOpen = t.find('(', open + 1) == std::string::npos;
    // With one "(" and the first ")" at the very end, the arguments reach the command as raw text;
    // nothing in them is evaluated here.
    const size_t close = t.find(')');
    if (oneOpen && close == t.size() - 1) return g_ScriptCmdTable.Execute(t.c_str());
    // A call of one nested expression: the inner value becomes the call's whole argument.
    if (ClosingParen(t, open) == t.size() - 1) {
        const int inner = EvaluateText(t.substr(open + 1, t.size() - open - 2));
        // The rebuilt text holds a single pair of brackets, so the next round takes the plain-call
        // branch and the recursion ends. A negative inner value passes through as text such as
        // "-3".
        return EvaluateText(t.substr(0, open) + "(" + std::to_string(inner) + ")");
    }
    // A call with something behind its closing bracket, as in "GetFlag(a)==1".
    return EvaluateBinary(t);
}

// ---------------------------------------------------------------- the engine's words

void IF(const char* args) {
    if (CScriptEngine::Evaluate(args) >= 1) return;
    const int elseLine = g_nScriptCurLine + 2;
    if (elseLine < g_nScriptLineCount && StrSameNoCase(g_ScriptLines[elseLine], "else"))
        g_nScriptCurLine += 2;
    else
        g_nScriptCurLine += 1;
}

void ELSE(const char*) { g_nScriptCurLine += 1; }

int Goto(const char* args) {
    char label[256] = {};
    GetSegment(args, label, sizeof label, 0, ' ');
    if (label[0] == 0) return 0;
    for (const ScriptLabel& l : g_ScriptLabels) {
        if (l.name[0] == 0 || !StrSameNoCase(l.name, label)) continue;
        // One short of the target, because Run adds one afterwards. A label before the first
        // command gives -1 here, which Run turns into 0 before it checks the range.
        g_nScriptCurLine = l.offset_pos - 1;
        return g_nScriptCurLine;
    }
    // An unknown label leaves the index alone, so the script simply continues with the next line.
    return 0;
}

// The underscore keeps the function apart from the NULL macro; scripts know it as "NULL".
int NULL_(const char*) { return 0; }

int DeclareVarInt(const char* args) {
    char name[10], value[10];
    SCRIPT_GetField(args, 0, name, sizeof name);
    SCRIPT_GetField(args, 1, value, sizeof value);
    DEBUG_Assert(strlen(name) > 0);
    DEBUG_Assert(strlen(value) > 0);
    if (name[0] == 0 || value[0] == 0) return 0;
    for (SCRIPT_VAR& v : g_ScriptVars) {
        if (v.szName[0] != 0) continue;
        // Copies the whole array, so `name` must stay as large as the szName field.
        std::memcpy(v.szName, name, sizeof v.szName);
        // The value is itself an expression, so a variable can start from another command's
        // result.
        v.nValue = CScriptEngine::Evaluate(value);
        return 1;
    }
    return 0;
}

int GetVarInt(const char* args) {
    for (const SCRIPT_VAR& v : g_ScriptVars) {
        // Slots fill from the front and Reset empties them together, so the first free one ends
        // the search. An undeclared name reads as 0, just like a variable holding 0.
        if (v.szName[0] == 0) break;
        if (StrSameNoCase(v.szName, args)) return v.nValue;
    }
    return 0;
}

int SetVarInt(const char* args) {
    char name[16], value[16];
    SCRIPT_GetField(args, 0, name, sizeof name);
    SCRIPT_GetField(args, 1, value, sizeof value);
    if (name[0] == 0) return 0;
    for (SCRIPT_VAR& v : g_ScriptVars) {
        // Assigns to declared variables only; an unknown name creates nothing and gives 0.
        if (v.szName[0] == 0 || !StrSameNoCase(v.szName, name)) continue;
        v.nValue = CScriptEngine::Evaluate(value);
        return v.nValue;
    }
    return 0;
}

int GetRandom(const char* args) {
    int lo = SCRIPT_GetIntField(args, 0);
    int hi = SCRIPT_GetIntField(args, 1);
    // Bounds given the wrong way round are taken the right way round.
    if (lo > hi) std::swap(lo, hi);
    return RandomRange(lo, hi);
}

// ---------------------------------------------------------------- file

int CountLines(FILE* fp) {
    int lines = 0;
    for (int c; (c = std::fgetc(fp)) != EOF;)
        if (c == '\n') ++lines;
    // Puts the position back to the start and clears the end-of-file state, so the caller can read
    // the same stream again.
    std::rewind(fp);
    // The last line may lack a newline: "a\nb" holds one newline but two lines.
    return lines + 1;
}

// The values of a 32-bit integer stored little-endian.
int32_t ReadInt32(const unsigned char* p) {
    // Widening to unsigned first keeps the shift by 24 out of the sign bit of an int. The result
    // can still be negative, which the loader refuses.
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// A "(" that no ")" closes: the line was cut off inside a command (GBK's second bytes
// never take the two brackets' values).
bool LeavesCommandOpen(const char* line) {
    int depth = 0;
    for (const char* p = line; *p != 0; ++p) {
        if (*p == '(') ++depth;
        // A stray ")" must not pay for a later "(": in ")(" the depth stays 0, then rises to 1,
        // and the line counts as open.
        if (*p == ')' && depth > 0) --depth;
    }
    return depth > 0;
}

void ClearLabels() {
    for (ScriptLabel& l : g_ScriptLabels) {
        std::memset(l.name, 0, sizeof l.name);
        l.offset_pos = -1;
    }
}

void AddLabel(const char* name) {
    if (name[0] == 0) return;
    for (ScriptLabel& l : g_ScriptLabels) {
        if (l.name[0] != 0) continue;
        std::snprintf(l.name, sizeof l.name, "%s", name);
        // Labels take no row of their own, so this is the index of the next command stored. After
        // three stored lines the label gets 3, and Goto sets 2.
        l.offset_pos = g_nScriptLineCount;
        return;
    }
}

}  // namespace

// ================================================================ operators

int SCRIPT_Operate(int code, int left, int right) {
    // Wrapping arithmetic, shift counts modulo 32, and no trap on a zero divisor or on the
    // one quotient that does not fit: scripts must never stop the game.
    const uint32_t l = static_cast<uint32_t>(left), r = static_cast<uint32_t>(right);
    // A count of 33 shifts by 1, and -1 shifts by 31.
    const int shift = right & 31;
    // Dividing -2147483648 by -1 goes through unsigned negation and gives -2147483648 again.
    auto divide = [](int a, int b) { return b == 0 ? 0 : (b == -1 ? static_cast<int>(0u - uint32_t(a)) : a / b); };
    auto remainder = [](int a, int b) { return b == 0 || b == -1 ? 0 : a % b; };
    switch (code) {
        // An assignment operator shares the case of its plain form, as there is no variable to
        // write to: "5+=3" gives 8 and stores nothing.
        case 240: case 83: return static_cast<int>(l * r);
        case 241: case 84: return divide(left, right);
        case 242: case 85: return remainder(left, right);
        case 224: case 81: return static_cast<int>(l + r);
        case 225: case 82: return static_cast<int>(l - r);
        case 208: case 87: return static_cast<int>(l << shift);
        case 209: case 86: return left >> shift;
        case 192: return left < right;
        case 193: return left <= right;
        case 194: return left > right;
        case 195: return left >= right;
        case 176: return left == right;
        case 177: return left != right;
        case 160: case 88: return left & right;
        case 144: case 89: return left ^ right;
        case 128: case 90: return left | right;
        case 112: return left != 0 && right != 0;
        case 96: return left != 0 || right != 0;
        case 80: return right;
        default: return left;
    }
}

// ================================================================ story flags

namespace {
// A name longer than the field is stored cut to it, so it is found by its stored part.
bool IsFlagNamed(const SCRIPT_FLAG& f, const char* name) {
    // Names that agree in their first 63 bytes are one and the same flag.
    return f.szName[0] != 0 && std::strncmp(f.szName, name, sizeof f.szName - 1) == 0;
}
}  // namespace

void SCRIPT_SetFlag(const char* name, int value) {
    if (name == nullptr || name[0] == 0) return;
    // The whole table is searched for the name before a free slot is taken; otherwise a gap ahead
    // of the existing entry would produce a duplicate. When no slot is free, a new name is not
    // stored.
    for (SCRIPT_FLAG& f : g_ScriptFlags) {
        if (IsFlagNamed(f, name)) {
            f.nValue = value;
            return;
        }
    }
    for (SCRIPT_FLAG& f : g_ScriptFlags) {
        if (f.szName[0] != 0) continue;
        std::snprintf(f.szName, sizeof f.szName, "%s", name);
        f.nValue = value;
        return;
    }
}

int SCRIPT_GetFlag(const char* name) {
    for (const SCRIPT_FLAG& f : g_ScriptFlags)
        if (IsFlagNamed(f, name)) return f.nValue;
    SCRIPT_Error("指定的标志：%s 不存在", name);
    // An unset flag is not 0: until SetFlag has run, GetFlag(a)==0 compares -9999 with 0 and is
    // false.
    return SCRIPT_FLAG_ABSENT;
}

// ================================================================ engine

CScriptEngine::CScriptEngine() : m_bWaiting(false), m_bRunning(false), m_bSleeping(false) {
    g_ScriptCmdTable.AddCommand("IF", IF);
    g_ScriptCmdTable.AddCommand("ELSE", ELSE);
    g_ScriptCmdTable.AddFunction("Goto", Goto);
    g_ScriptCmdTable.AddFunction("NULL", NULL_);
    g_ScriptCmdTable.AddFunction("DeclareVarInt", DeclareVarInt);
    g_ScriptCmdTable.AddFunction("GetVarInt", GetVarInt);
    g_ScriptCmdTable.AddFunction("SetVarInt", SetVarInt);
    g_ScriptCmdTable.AddFunction("GetRandom", GetRandom);
}

CScriptEngine::~CScriptEngine() {
    // Done while the object still exists, because disconnecting calls Reset on it. An engine that
    // is not the scene's leaves the shared tables untouched.
    if (g_pSceneEngine == this) SCRIPT_SetSceneEngine(nullptr);
}

int CScriptEngine::Evaluate(const char* string) {
    DEBUG_Assert(string != NULL);
    if (string == nullptr) return 0;
    return EvaluateText(string);
}

BOOL CScriptEngine::LoadScriptFile(const char* lpszFile) {
    // Binary mode keeps the bytes as stored, which both the measured length and the unscrambling
    // depend on.
    FILE* fp = plat::OpenFile(lpszFile, "rb");
    if (fp == nullptr) {
        SCRIPT_Error("Error:打开脚本文件：%s 时出错\n", lpszFile);
        return FALSE;
    }
    std::fseek(fp, 0, SEEK_END);
    const long length = std::ftell(fp);
    std::rewind(fp);

    bool scrambled = false;
    unsigned char key = 0;
    int count = 0;
    unsigned char header[kHeaderSize];
    if (length > kHeaderSize && std::fread(header, 1, kHeaderSize, fp) == kHeaderSize &&
        std::memcmp(header, kScriptHeader, sizeof kScriptHeader) == 0) {
        scrambled = true;
        key = header[80];
        count = ReadInt32(header + 84);
    } else {
        // The failed header test may already have consumed 88 bytes of plain text.
        std::rewind(fp);
        count = CountLines(fp);
    }
    // Counts lines as they stand in the file, comments and blanks included. This bound is what
    // keeps the store at the end of the loop inside the table.
    if (count > SCRIPT_MAX_LINES || count < 0) {
        SCRIPT_Error("Error:脚本文件：%s 行数太多\n", lpszFile);
        std::fclose(fp);
        return FALSE;
    }

    // From here on the old script is gone; the failures above return with its lines and labels
    // intact.
    ClearLabels();
    g_nScriptLineCount = 0;
    g_nScriptCurLine = 0;
    g_nCutLine = 0;
    for (int i = 0; i < count; ++i) {
        char line[SCRIPT_LINE_SIZE];
        FileReadLine(fp, line, sizeof line);
        if (scrambled) {
            // The line breaks are left out of the XOR because they are stored plain: the lines
            // were split at them before decoding.
            for (char* p = line; *p != 0; ++p)
                if (*p != '\r' && *p != '\n') *p = static_cast<char>(*p ^ key);
        }
        // A carriage return left in place would spoil the tests for a ")" at the very end and for
        // a line that is just "else".
        if (char* cr = std::strchr(line, '\r')) *cr = 0;
        // Skipped lines take no row, so table indexes run behind file line numbers; messages in
        // this loop use i + 1 for that reason.
        if (line[0] == 0 || (line[0] == '/' && line[1] == '/')) continue;
        if (line[0] == ':') {
            char name[16];
            std::snprintf(name, sizeof name, "%s", line + 1);
            AddLabel(name);
            continue;
        }
        if (char* comment = std::strstr(line, "//")) *comment = 0;
        // Kept as it stands (it runs as nothing), but a damaged file is never taken silently.
        if (LeavesCommandOpen(line)) {
            SCRIPT_Error("Error:脚本文件：%s 第 %d 行在命令中间断开：%s\n", lpszFile, i + 1, line);
            if (g_nCutLine == 0) g_nCutLine = i + 1;
        }
        std::memcpy(g_ScriptLines[g_nScriptLineCount++], line, SCRIPT_LINE_SIZE);
    }
    std::fclose(fp);
    std::snprintf(g_szScriptFile, sizeof g_szScriptFile, "%s", lpszFile);
    // Tells a Run further up the call stack that its line index now belongs to other lines.
    ++g_nTableSerial;
    return TRUE;
}

BOOL CScriptEngine::RunScript(const char* lpszFile) {
    if (lpszFile == nullptr) return FALSE;
    // A second script would take over the lines under the running one.
    if (m_bRunning || !LoadScriptFile(lpszFile)) {
        SCRIPT_Error("void CScriptEngine::RunScript( LPSTR %s ) Error!!!\n", lpszFile);
        return FALSE;
    }
    m_bRunning = true;
    // WM_SCRIPT_WAIT is accepted even when nothing runs, so an old wait could otherwise block the
    // new script.
    m_bWaiting = false;
    return TRUE;
}

int CScriptEngine::RunCommand(const char* lpszCommand) {
    if (lpszCommand == nullptr) return 0;
    if (m_bRunning) {
        char text[1100];
        std::snprintf(text, sizeof text, "脚本引擎运行中，无法执行命令: %s", lpszCommand);
        SCRIPT_ConsolePrint(text);
        SCRIPT_Error("%s\n", text);
        return 0;
    }
    // Stays set after the command returns. After a Reset the table is empty, so the next Run that
    // is not held by a wait finds no line and sends the end message, as for a script.
    m_bRunning = true;
    m_bWaiting = false;
    return g_ScriptCmdTable.Execute(lpszCommand);
}

int CScriptEngine::Run() {
    if (!m_bRunning) return 0;
    int executed = 0;
    while (!m_bWaiting) {
        if (g_nScriptCurLine >= g_nScriptLineCount || g_nScriptCurLine < 0) {
            // Cleared before the message goes out, since its handler may start the next script and
            // RunScript refuses while this is set.
            m_bRunning = false;
            const unsigned serial = g_nTableSerial;
            SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_END, 0, 0);
            SCRIPT_ConsolePrint("========Script Engine Run Terminated======");
            // A script started while the end message was handled keeps its lines.
            if (serial == g_nTableSerial && !m_bRunning) Reset();
            return 2;
        }
        char line[SCRIPT_LINE_SIZE];
        // Works on a copy, because the command may clear or reload the table while its own text is
        // still in use.
        std::memcpy(line, g_ScriptLines[g_nScriptCurLine], sizeof line);
        if (executed == SCRIPT_MAX_LINES_PER_RUN) {
            StopRunaway(line);
            return 0;
        }
        ++executed;
        const unsigned serial = g_nTableSerial;
        Evaluate(line);
        // The line stopped this engine, or replaced the script under it: the line that
        // follows is no longer this step's to run.
        if (!m_bRunning) return 0;
        // The new script's index already points at its first line; stepping on would skip it.
        if (serial != g_nTableSerial) return -1;
        // Happens even when the command has just started a wait, so the script resumes at the
        // following line and does not repeat the command.
        ++g_nScriptCurLine;
        if (g_nScriptCurLine >= 0 && g_nScriptCurLine < g_nScriptLineCount) {
            char text[SCRIPT_LINE_SIZE + 8];
            std::snprintf(text, sizeof text, "＝＞%s", g_ScriptLines[g_nScriptCurLine]);
            SCRIPT_ConsolePrint(text);
        }
    }
    return -1;
}

// A script that loops without ever waiting would hold the frame for good: it is reported
// with the line it stands at and stopped, and whatever waits for its end goes on.
void CScriptEngine::StopRunaway(const char* line) {
    char text[SCRIPT_LINE_SIZE + 128];
    // Built before StopRunning, which resets the index. The number counts stored lines, not lines
    // of the file.
    std::snprintf(text, sizeof text, "Error:脚本一帧内执行了 %d 行仍未等待，已停止于第 %d 行：%s\n",
                  SCRIPT_MAX_LINES_PER_RUN, g_nScriptCurLine + 1, line);
    SCRIPT_Error("%s", text);
    SCRIPT_ConsolePrint(text);
    StopRunning();
    // StopRunning sends no end message, so it is sent here.
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_END, 0, 0);
}

int CScriptEngine::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SCRIPT_WAIT:
            // Zero lifts the wait and any other value starts one. A sleep is ended first, so that
            // its timer cannot cut a later wait short.
            if (wParam == 0) EndSleep();
            m_bWaiting = wParam != 0;
            if (wParam == SCRIPT_WAIT_SLEEP) m_bSleeping = true;
            break;
        case WM_SCRIPTANI_END:
        case WM_ROLE_ARRIVED:
        case WM_DIALOG_CLOSED:
            // These messages do not say which wait they belong to: any of the three resumes a
            // running script.
            if (m_bRunning) {
                EndSleep();
                m_bWaiting = false;
            }
            break;
        case WM_TIMER:
            // Only the engine's own sleep: the same id's ticks of a speech bubble pass by.
            if (wParam == SCRIPT_SLEEP_TIMER && m_bRunning && m_bSleeping) {
                EndSleep();
                m_bWaiting = false;
            }
            break;
        default: break;
    }
    return 1;
}

void CScriptEngine::Draw() {
    if (m_bRunning) g_ScriptCmdTable.Draw();
}

void CScriptEngine::EndSleep() {
    // The timer id is shared, so it is killed only when the pending wait really is a sleep.
    if (!m_bSleeping) return;
    m_bSleeping = false;
    KillTimer(SCRIPT_GetMainWindow(), SCRIPT_SLEEP_TIMER);
}

void CScriptEngine::StopRunning() {
    // An idle engine must not get as far as Reset, which would wipe tables that another engine may
    // be using.
    if (!m_bRunning) return;
    m_bSleeping = false;
    m_bRunning = false;
    m_bWaiting = false;
    // An abandoned script gets no further line to undo its own screen changes, so flipping is
    // switched on again here and the fade reset below.
    g_bFlipEnable = 1;
    g_nScriptCurLine = 0;
    Reset();
    DD_FadeResetGama();
    SCRIPT_ConsolePrint("====Script Engine Message : Stop Running()====");
}

// Empties tables shared by all engines but keeps the story flags, which outlive a script.
// m_bRunning is left alone; ending the run is the caller's part.
void CScriptEngine::Reset() {
    m_bSleeping = false;
    ClearLabels();
    for (SCRIPT_VAR& v : g_ScriptVars) v = SCRIPT_VAR{};
    g_ScriptCmdTable.ResetVisual();
    std::memset(g_ScriptLines, 0, sizeof g_ScriptLines);
    g_nScriptCurLine = 0;
    g_nScriptLineCount = 0;
    ++g_nTableSerial;
}

// ================================================================ the scene's engine

namespace {
void SceneRunCommand(const char* text) {
    if (g_pSceneEngine != nullptr) g_pSceneEngine->RunCommand(text);
}
void SceneRunScript(const char* file) {
    if (g_pSceneEngine != nullptr) g_pSceneEngine->RunScript(file);
}
bool SceneIsRunning() { return g_pSceneEngine != nullptr && g_pSceneEngine->IsRunning(); }
// Filled by position, so the order must follow the fields of EVENT_ScriptEngine. Its address is
// handed out, hence a constant that lives as long as the program.
const EVENT_ScriptEngine kSceneEngineLink{SceneIsRunning, SceneRunCommand, SceneRunScript};
}  // namespace

void SCRIPT_SetSceneEngine(CScriptEngine* engine) {
    // Remembered before the pointer changes, for the clean-up below. Passing another engine
    // directly skips that clean-up; only a null argument clears the old lines and the queue.
    CScriptEngine* previous = g_pSceneEngine;
    g_pSceneEngine = engine;
    if (engine != nullptr) {
        CONSOLE_SetScriptEngine(SceneRunCommand, SceneRunScript);
        EVENT_SetScriptEngine(&kSceneEngineLink);
    } else {
        CONSOLE_SetScriptEngine(nullptr, nullptr);
        EVENT_SetScriptEngine(nullptr);
        // The scene's engine goes with its scene: the lines it ran and the work queued for
        // it go too, so none of them reaches an engine made later.
        if (previous != nullptr) {
            previous->Reset();
            g_EventQueue.Clear();
        }
    }
}

CScriptEngine* SCRIPT_GetSceneEngine() { return g_pSceneEngine; }

int SCRIPT_GetCutLine() { return g_nCutLine; }
