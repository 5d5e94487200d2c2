// 256-colour packs: built from list files of 8-bit bitmaps made by the data builders, read
// back by index and by name, and refused when damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/bmp8_file.h"
#include "lib/bmp_file.h"
#include "pak/bmppack.h"
#include "tools/pakio.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"

namespace {

namespace hl = plat::headless;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Built from the whole range, so zero bytes in the bitmap data are kept.
std::string Str(const kt::Bytes& b) { return std::string(b.begin(), b.end()); }

// w x h indices numbered from `base`, a palette of grey levels.
kt::Bmp8 Indexed(int w, int h, int base) {
    kt::Bmp8 bmp;
    bmp.width = w;
    bmp.height = h;
    // Numbered along the rows from the top without padding, so pixel (x, y) is base + y * w + x.
    // The last row of a 13 x 3 picture with base 1 starts at 27.
    for (int i = 0; i < w * h; ++i) bmp.indices.push_back(static_cast<std::uint8_t>(base + i));
    // Red rises while green falls and blue stays at 7, so entry 5 is (5, 250, 7) and swapped
    // colour channels would be noticed.
    for (int i = 0; i < 256; ++i)
        bmp.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
    return bmp;
}

// The string must hold four bytes from `at` on; nothing here checks it.
std::uint32_t Le32(const std::string& b, std::size_t at) {
    return PAK_GetLE32(reinterpret_cast<const BYTE*>(b.data() + at));
}
// Overwrites four bytes in place and never lengthens the string, so a damaged pack keeps the size
// of the good one.
void PutLe32(std::string& b, std::size_t at, std::uint32_t v) { PAK_PutLE32(reinterpret_cast<BYTE*>(b.data() + at), v); }

class LwcTest : public testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        // The echo setting is turned back on in TearDown, so tests that run later do not inherit
        // the silence.
        hl::SetDebugEcho(false);
    }
    void TearDown() override { hl::SetDebugEcho(true); }

    // Texts of the boxes shown since the last call.
    std::vector<std::string> TakeBoxes() {
        std::vector<std::string> texts;
        for (const auto& box : hl::MessageBoxes()) texts.push_back(box.text);
        // Emptying the list lets each check count only the boxes of the step before it.
        hl::ClearMessageBoxes();
        return texts;
    }

    // A pack "ui.LWC" of "a.bmp" (13 x 3) and "my pic.bmp" (4 x 2), listed in that order.
    void BuildTwo() {
        WriteBytes("a.bmp", Str(kt::MakeBmp8(Indexed(13, 3, 1))));
        WriteBytes("my pic.bmp", Str(kt::MakeBmp8(Indexed(4, 2, 100))));
        // The first line is the number of names, then each name has its own line. The second name
        // contains a space, so the list reader has to go on until the name ends in .bmp.
        WriteBytes("list.txt", "2\na.bmp\nmy pic.bmp\n");
        CLwcPackage pack("ui");
        // A failed ASSERT returns from this helper only; the calling test goes on and fails at its
        // own checks.
        ASSERT_EQ(pack.Package("list.txt"), 1);
        EXPECT_TRUE(TakeBoxes().empty());
    }

    testsupport::ScratchDir m_dir;
};

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

TEST_F(LwcTest, NamesAndTemporaryFiles) {
    // The temporary names show in the messages of a builder that cannot write them: a
    // folder stands where each temporary file would go.
    WriteBytes("a.bmp", Str(kt::MakeBmp8(Indexed(2, 2, 0))));
    struct Case {
        const char* given;
        const char* name;
        const char* tmp;
        const char* idx;
    } cases[] = {
        {"ui", "ui.LWC", "ui.TMP", "ui.IDX"},
        {"ui.pak", "ui.pak", "ui.TMP", "ui.IDX"},
        {".pak", ".pak.LWC", ".pak.TMP", ".pak.IDX"},
        {"..\\ui", "..\\ui", "..TMP", "..IDX"},
    };
    for (const Case& c : cases) {
        CLwcPackage pack(c.given);
        EXPECT_STREQ(pack.GetName(), c.name);
        // A file cannot be opened for writing where a folder of that name stands, which forces the
        // error without touching access rights.
        std::filesystem::create_directory(plat::GbkToUtf8(c.tmp));
        // The folder was made through std::filesystem and not through the platform layer, so paths
        // that layer remembers have to be dropped before the next build.
        plat::FlushPathCache();
        EXPECT_EQ(pack.PackageSingle("a.bmp"), 0);
        // With this folder gone the second build gets past its first temporary file and fails at
        // the other one.
        std::filesystem::remove(plat::GbkToUtf8(c.tmp));
        std::filesystem::create_directory(plat::GbkToUtf8(c.idx));
        plat::FlushPathCache();
        EXPECT_EQ(pack.PackageSingle("a.bmp"), 0);
        std::filesystem::remove(plat::GbkToUtf8(c.idx));
        // The second build may have written this file before it failed; removing a path that does
        // not exist is no error here.
        std::filesystem::remove(plat::GbkToUtf8(c.tmp));
        plat::FlushPathCache();
        const auto boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 2u) << c.given;
        EXPECT_EQ(boxes[0], std::string("Error(608)CLwcPackage PackageSingle() Error (2) : write LWC file error, cannot "
                                        "open TMP file <") + c.tmp + ">\n");
        EXPECT_EQ(boxes[1], std::string("Error(609)CLwcPackage PackageSingle() Error (3) : write LWC file error, cannot "
                                        "open LWC file <") + c.idx + ">\n");
    }
    // Without a name nothing is built.
    CLwcPackage none;
    EXPECT_EQ(none.PackageSingle("a.bmp"), 0);
    EXPECT_EQ(none.Package("list.txt"), 0);
    const auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(StartsWith(boxes[0], "Error(606)"));
    EXPECT_TRUE(StartsWith(boxes[1], "Error(600)"));
}

TEST_F(LwcTest, BuiltPackHasTheDocumentedLayoutAndNoTemporaryFiles) {
    BuildTwo();
    EXPECT_FALSE(std::filesystem::exists("ui.TMP"));
    EXPECT_FALSE(std::filesystem::exists("ui.IDX"));
    const std::string f = ReadBytes("ui.LWC");
    // 1072 bytes come before the pixels: a 40-byte info header, 256 palette entries of 4 bytes,
    // and 8 more that begin with the pixel count. Rows are padded to a multiple of 4 bytes, so 13
    // pixels take 16 and 4 pixels take 4, which gives 1120 and 1080.
    const std::uint32_t first = 1072 + 16 * 3, second = 1072 + 4 * 2;
    ASSERT_EQ(f.size(), 64 + 2 * 136 + first + second);
    // The comparison covers the terminating zero after the seven letters.
    EXPECT_EQ(std::memcmp(f.data(), "LWCFILE", 8), 0);
    EXPECT_EQ(Le32(f, 8), 10u);
    EXPECT_EQ(Le32(f, 12), f.size());
    EXPECT_EQ(Le32(f, 16), 64u);
    EXPECT_EQ(Le32(f, 20), 2u);
    // The index takes two entries of 136 bytes, directly after the 64-byte header.
    EXPECT_EQ(Le32(f, 24), 272u);
    EXPECT_EQ(Le32(f, 28), first + second);
    // The first bitmap follows the index: 64 + 272 = 336. An index entry holds this offset, then
    // the size, then the name from its byte 8 on.
    EXPECT_EQ(Le32(f, 64), 336u);
    EXPECT_EQ(Le32(f, 68), first);
    EXPECT_STREQ(f.data() + 72, "a.bmp");
    // The second index entry starts at 64 + 136 = 200.
    EXPECT_EQ(Le32(f, 200), 336u + first);
    EXPECT_STREQ(f.data() + 208, "my pic.bmp");
    // The record: info header and palette as in the bitmap file, then the pixel count.
    const std::string bmp = ReadBytes("a.bmp");
    // The 14 skipped bytes are the bitmap file's own header, which the pack does not keep; 1064 is
    // the info header and the palette.
    EXPECT_EQ(f.compare(336, 1064, bmp, 14, 1064), 0);
    EXPECT_EQ(Le32(f, 336 + 1064), 48u);
    // In the bitmap file the pixels start at 14 + 1064 = 1078. They are the same bytes in the
    // pack, row padding and bottom-up order included.
    EXPECT_EQ(f.compare(336 + 1072, 48, bmp, 1078, 48), 0);
}

TEST_F(LwcTest, ReadsBackByIndexAndByName) {
    BuildTwo();
    CLwcPackage pack("ui.LWC");
    EXPECT_EQ(pack.GetFileCount(), 2);
    char name[LWC_NAME_SIZE] = "";
    // Indices count from 0, so 1 is the second name of the list.
    ASSERT_EQ(pack.GetFileName(1, name), 1);
    EXPECT_STREQ(name, "my pic.bmp");

    LWC_Bitmap bitmap{};
    ASSERT_EQ(pack.GetBitmapByIndex(0, &bitmap), 1);
    EXPECT_EQ(bitmap.bmiHeader.biWidth, 13);
    EXPECT_EQ(bitmap.dwDataSize, 48u);  // rows of 13 pixels take 16 bytes
    EXPECT_EQ(bitmap.bmiColors[5].rgbRed, 5);
    EXPECT_EQ(bitmap.bmiColors[5].rgbGreen, 250);
    // Bottom row first: the bottom row starts with index 1 + 2 * 13.
    EXPECT_EQ(bitmap.bufData[0], 27);
    // The top row is stored last, after two rows of 16 bytes.
    EXPECT_EQ(bitmap.bufData[32], 1);
    // The caller owns the pixels after a successful read and has to free them before the same
    // structure is filled again.
    CLwcPackage::FreeBitmap(&bitmap);
    EXPECT_EQ(bitmap.bufData, nullptr);

    // Letter case does not matter.
    ASSERT_EQ(pack.GetBitmapByName("MY PIC.BMP", &bitmap), 1);
    EXPECT_EQ(bitmap.bmiHeader.biWidth, 4);
    // The bottom one of two rows of 4 starts at 100 + 4.
    EXPECT_EQ(bitmap.bufData[0], 104);
    CLwcPackage::FreeBitmap(&bitmap);
    EXPECT_TRUE(TakeBoxes().empty());

    // What GDI makes of the record and its pixels.
    ASSERT_EQ(pack.GetBitmapByName("a.bmp", &bitmap), 1);
    HDC screen = GetDC(nullptr);
    // The structure begins with the info header and the colour table behind it, so it can be
    // passed as a BITMAPINFO.
    HBITMAP hbm = CreateDIBitmap(screen, &bitmap.bmiHeader, CBM_INIT, bitmap.bufData,
                                 reinterpret_cast<const BITMAPINFO*>(&bitmap), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(hbm, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, hbm);
    // The top left pixel has index 1, whose palette entry is (1, 254, 7); a picture upside down
    // would show index 27 here.
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(1, 254, 7));
    // A bitmap must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(hbm);
    CLwcPackage::FreeBitmap(&bitmap);
}

TEST_F(LwcTest, LookupFailures) {
    BuildTwo();
    CLwcPackage pack("ui.LWC");
    LWC_Bitmap bitmap{};
    // With two bitmaps the last valid index is 1, so 2 is the smallest one to be refused.
    EXPECT_EQ(pack.GetBitmapByIndex(2, &bitmap), 0);
    EXPECT_EQ(pack.GetBitmapByName("b.bmp", &bitmap), 0);
    char name[LWC_NAME_SIZE];
    EXPECT_EQ(pack.GetFileName(5, name), 0);
    auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0],
              "Error(617)CLwcPackage GetBitmapByIndex() Error (2) : Index is too large!\n Index is <2>\n Total File "
              "Count is <2>");
    EXPECT_EQ(boxes[1], "Error(621)CLwcPackage GetBitmapByName() Error (2) : File not found in the package : <b.bmp>\n");
    EXPECT_TRUE(StartsWith(boxes[2], "Error(627)"));

    // A negative index is reported, then refused as too large.
    EXPECT_EQ(pack.GetBitmapByIndex(-1, &bitmap), 0);
    boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("nIndex >= 0"), std::string::npos);
    EXPECT_TRUE(StartsWith(boxes[1], "Error(617)"));

    CLwcPackage missing("none.LWC");
    // A failure gives -1, which cannot be taken for a number of bitmaps.
    EXPECT_EQ(missing.GetFileCount(), -1);
    boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error(623)CLwcPackage GetFileCount() Error (0) : LWC File not found : none.LWC>\n");
}

TEST_F(LwcTest, DamagedPacksAreRefusedByEveryReader) {
    BuildTwo();
    const std::string good = ReadBytes("ui.LWC");
    const std::size_t rec = 336;  // the first bitmap record
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each change works on a fresh copy of the good pack, so a case has just the one damage it is
    // named after.
    auto with = [&](auto change) {
        std::string b = good;
        change(b);
        return b;
    };
    // Offset 20 is the bitmap count, 64 and 68 are the first entry's offset and size. Within the
    // record, 4 is the width, 8 the height, 14 the bits per pixel, 32 the colours used and 1064
    // the pixel count. A height of 4, for example, needs 4 * 16 = 64 bytes where 48 are stored.
    const Case cases[] = {
        {"magic", with([](std::string& b) { b[3] = 'X'; })},
        {"magic without its end", with([](std::string& b) { b[7] = 'Z'; })},
        {"short header", good.substr(0, 40)},
        {"cut in the pixels", good.substr(0, rec + 1072 + 10)},
        {"count beyond the index", with([](std::string& b) { PutLe32(b, 20, 20); })},
        {"offset past the end", with([](std::string& b) { PutLe32(b, 64, 0x7FFFFF00); })},
        {"record smaller than its header", with([](std::string& b) { PutLe32(b, 68, 100); })},
        {"pixel count unlike the index", with([](std::string& b) { PutLe32(b, rec + 1064, 4000); })},
        {"rows beyond the pixels", with([](std::string& b) { PutLe32(b, rec + 8, 4); })},
        {"too many colours", with([](std::string& b) { PutLe32(b, rec + 32, 300); })},
        {"not 8 bits", with([](std::string& b) { b[rec + 14] = 24; })},
        {"no width", with([](std::string& b) { PutLe32(b, rec + 4, 0); })},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.LWC", c.bytes);
        CLwcPackage pack("bad.LWC");
        LWC_Bitmap bitmap{};
        EXPECT_EQ(pack.GetBitmapByIndex(0, &bitmap), 0) << c.what;
        EXPECT_EQ(pack.GetBitmapByName("a.bmp", &bitmap), 0) << c.what;
        // A refused read must leave the pointer null, since there is nothing for the caller to
        // free.
        EXPECT_EQ(bitmap.bufData, nullptr) << c.what;
        const auto boxes = TakeBoxes();
        // One box for each of the two reads, so a refusal is reported once and not again further
        // down.
        ASSERT_EQ(boxes.size(), 2u) << c.what;
        EXPECT_TRUE(StartsWith(boxes[0], "Error(616)CLwcPackage GetBitmapByIndex() Error (1) : Format error")) << c.what;
        EXPECT_TRUE(StartsWith(boxes[1], "Error(620)CLwcPackage GetBitmapByName() Error (1) : Format error")) << c.what;
    }
    // The file's mark is compared with regard to case, unlike the bitmap names.
    WriteBytes("bad.LWC", with([](std::string& b) { b[0] = 'l'; }));
    EXPECT_EQ(CLwcPackage("bad.LWC").GetFileCount(), -1);
    EXPECT_TRUE(StartsWith(TakeBoxes().at(0), "Error(624)"));
}

TEST_F(LwcTest, RefusedListsLeaveNoPackAndNoTemporaryFiles) {
    WriteBytes("a.bmp", Str(kt::MakeBmp8(Indexed(2, 2, 0))));
    WriteBytes("true.bmp", Str(kt::MakeBmp(kt::Picture(2, 2))));
    const std::string longWord(200, 'x');
    // An error travels outwards and each level adds its box: for a true-colour bitmap first 613,
    // then 607, then 602 from Package. The name joined from 100 and 44 letters is 145 long with
    // its space, more than the 128 bytes an index entry has for it, though each word alone would
    // fit.
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> boxes;  // leading part of each box
    } cases[] = {
        {"name never ends in .bmp", "1\nmy picture\n", {"Error(602)CLwcPackage Package() Error (2) : Package bitmap error : <my picture>\n"}},
        {"word too long", "1\n" + longWord + ".bmp\n", {"Error(602)"}},
        {"joined name too long", "1\n" + std::string(100, 'a') + " " + std::string(40, 'b') + ".bmp\n", {"Error(602)"}},
        {"fewer names than the count", "2\na.bmp\n", {"Error(602)"}},
        {"no count", "a.bmp\n", {"Assert(", "Error(602)"}},
        {"a true-colour bitmap", "2\na.bmp\ntrue.bmp\n",
         {"Error(613)", "Error(607)", "Error(602)CLwcPackage Package() Error (2) : Package bitmap error : <true.bmp>\n"}},
        {"a missing bitmap", "1\nnone.bmp\n", {"Error(610)", "Error(607)", "Error(602)"}},
    };
    for (const Case& c : cases) {
        WriteBytes("list.txt", c.list);
        CLwcPackage pack("ui");
        EXPECT_EQ(pack.Package("list.txt"), 0) << c.what;
        const auto boxes = TakeBoxes();
        // Has to stop the test when the numbers differ, because the loop below uses the same index
        // for both lists.
        ASSERT_EQ(boxes.size(), c.boxes.size()) << c.what;
        for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_TRUE(StartsWith(boxes[i], c.boxes[i])) << c.what << ": " << boxes[i];
        // Holds even where a bitmap was packed before the failure, as a.bmp is before true.bmp: a
        // build leaves a whole pack or nothing.
        EXPECT_FALSE(std::filesystem::exists("ui.LWC")) << c.what;
        EXPECT_FALSE(std::filesystem::exists("ui.TMP")) << c.what;
        EXPECT_FALSE(std::filesystem::exists("ui.IDX")) << c.what;
    }
    CLwcPackage pack("ui");
    EXPECT_EQ(pack.Package("nolist.txt"), 0);
    EXPECT_EQ(TakeBoxes().at(0), "Error(601)CLwcPackage Package() Error (1) : List file not found : <nolist.txt>\n");
}

TEST_F(LwcTest, LongNamesAreCutInTheMessage) {
    const std::string name(200, 'n');
    CLwcPackage pack(name.c_str());
    // The log must hold this one message alone for its length to be measured.
    hl::ClearDebugOutput();
    EXPECT_EQ(pack.GetFileCount(), -1);
    const std::string line = hl::DebugOutput();
    // The name alone has 200 letters, so the message is cut to 127 characters, one less than 128
    // to leave room for the terminator.
    EXPECT_EQ(line.size(), 127u);
    EXPECT_TRUE(StartsWith(line, "CLwcPackage GetFileCount() Error (0) : LWC File not found : nnn"));
    TakeBoxes();
}

TEST_F(LwcTest, PathHelpers) {
    char out[LWC_NAME_SIZE];
    // The number says how many parts to keep from the end of the path: 2 keeps the last folder and
    // the file. A number above the parts there are gives the whole path, as 5 does for "a\b".
    struct Case {
        const char* path;
        int n;
        const char* tail;
    } cases[] = {
        {"Pictures\\menu\\ok.bmp", 1, "ok.bmp"},
        {"Pictures\\menu\\ok.bmp", 2, "menu\\ok.bmp"},
        {"ok.bmp", 1, "ok.bmp"},
        {"a\\b", 5, "a\\b"},
    };
    for (const Case& c : cases) {
        // Old text in the buffer shows whether the helper writes its result even when the path is
        // returned unchanged.
        std::strcpy(out, "junk");
        GetPathTail(c.path, out, c.n);
        EXPECT_STREQ(out, c.tail) << c.path << " " << c.n;
    }
}

}  // namespace
