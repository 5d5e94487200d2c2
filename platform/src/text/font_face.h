// Font faces: the FreeType library, the faces of font files registered by the game
// (AddFontResource), and the lookup that turns a face name into a face file.
//
// Lookup order: a face of a registered file whose family (in any language of its name
// table) is the name; then fontconfig, when it knows the family or holds it as a strong
// alias (so "Arial" finds a metric-compatible font); otherwise the default CJK font, which
// is the system's or, on a system without one, one of the registered files.
//
// Everything here is built on first use and never torn down: static font objects of the
// game release their fonts during the program's exit, after ordinary statics are gone.
#pragma once

#include <memory>
#include <string>
#include <vector>

// FreeType's handles, declared as FreeType does so users of this header need not see it.
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_SizeRec_* FT_Size;

namespace plat::text {

// One face of one font file, opened once and shared by every font that uses it.
struct FaceFile {
    FT_Face face = nullptr;
    std::string path;  // host path
    int index = 0;     // face index inside a collection
    bool bold = false;
    std::vector<std::string> names;  // family names, UTF-8, ASCII letters lowered

    // Vertical metrics in font units: a font of cell height h scales by h / (ascent + descent).
    int ascent = 0, descent = 0;

    ~FaceFile();
    bool HasName(const std::string& foldedUtf8) const;
};
using FaceRef = std::shared_ptr<FaceFile>;

FT_Library Library();

// The face at (host path, index), shared while anyone holds it; null when FreeType cannot
// open it.
FaceRef OpenFace(const std::string& hostPath, int index);

// Registered font files (game paths). Adding a file again counts it again; removing it
// drops one count and forgets its faces at zero. Fonts already made keep their faces.
int AddFontFile(const char* gamePath);
bool RemoveFontFile(const char* gamePath);

// The face for a face name given as GBK bytes. embolden is set when bold was asked for
// (weight >= 700) and the chosen family has no bold face of its own.
struct FaceChoice {
    FaceRef face;
    bool embolden = false;
};
FaceChoice FindFace(const char* gbkName, int weight);

// The font that draws Chinese text and every glyph the chosen face lacks: the system's, or
// where it has none, a font the game added from its data folder. Null when there is none.
FaceRef DefaultCjkFace();
// Whether the face has Chinese characters.
bool DrawsChinese(const FaceRef& face);
// Says once, on the terminal and in the debug log, that no font can draw Chinese and which
// of the game's font files were missing.
void SayNoChineseFont();

// ASCII letters lowered, other bytes kept: how face names are compared.
std::string FoldName(std::string s);

}  // namespace plat::text
