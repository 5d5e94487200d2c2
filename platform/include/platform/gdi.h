// GDI as the engine uses it: device contexts on DirectDraw surfaces (IDirectDrawSurface7::
// GetDC), memory device contexts holding bitmaps, pens, brushes, lines, rectangle fills
// and outlines, single pixels, BMP files loaded into bitmaps, and stretched copies between
// device contexts. Text (fonts and drawing) is declared here as well.
//
// COLORREF is 0x00BBGGRR. Writing a colour to a 16-bit surface keeps the top bits of each
// channel, exactly as the engine's own RGBTo565/RGBTo555 do: pure green 0x00FF00 becomes
// 0x07E0 in 565 and 0x03E0 in 555. Reading expands the bits back with zero low bits.
//
// Window and screen device contexts (GetDC of a window or of null) have no pixels: they
// serve as the reference for CreateCompatibleDC and CreateDIBitmap, and drawing on them
// does nothing.
#pragma once

#include "platform/wintypes.h"

// ---------------------------------------------------------------- constants
#define CLR_INVALID 0xFFFFFFFF

// GetStockObject.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Raster operations (StretchBlt, BitBlt): only the plain copy is supported.
#define SRCCOPY 0x00CC0020

// Bitmaps.
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04

// LoadImage.
#define IMAGE_BITMAP 0
#define LR_DEFAULTCOLOR 0x0000
#define LR_LOADFROMFILE 0x0010
#define LR_DEFAULTSIZE 0x0040
#define LR_CREATEDIBSECTION 0x2000

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

// CreateFont.
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0

// ---------------------------------------------------------------- structures
// The BMP file layout: packed little-endian records as they stand in the file.
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;  // "BM"
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;  // offset of the pixel rows from the file's start
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: bottom row first; negative: top row first
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFO) == 44);
using LPBITMAPINFO = BITMAPINFO*;
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

// GetObject of a bitmap. Bitmaps are held as 32-bit 0x00RRGGBB pixels, top row first;
// bmBits points at them.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// ---------------------------------------------------------------- device contexts and objects
HDC GetDC(HWND hWnd);  // a window's or (null) the screen's device context
int ReleaseDC(HWND hWnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);  // a memory device context holding a 1 x 1 bitmap
BOOL DeleteDC(HDC hdc);

HGDIOBJ GetStockObject(int index);
// Selects a pen, brush, bitmap (memory device contexts only) or font; returns the object of
// the same kind selected before, or null on failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// Stock objects are never deleted. An object still selected somewhere is replaced there by
// the default of its kind first.
BOOL DeleteObject(HGDIOBJ obj);
int GetObject(HGDIOBJ obj, int size, LPVOID out);
inline int GetObjectA(HGDIOBJ obj, int size, LPVOID out) { return GetObject(obj, size, out); }

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);

// ---------------------------------------------------------------- drawing
// Lines leave out their end point, as GDI does; a pen wider than one pixel draws round.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC hdc, int x, int y);
// Rectangles exclude their right and bottom edges.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);  // pen outline, brush inside
// SetPixel returns the colour actually stored (after truncation to the pixel format);
// both return CLR_INVALID outside the target.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

// ---------------------------------------------------------------- bitmaps
// Loads an uncompressed BMP file (1, 4, 8, 16 (555), 24 or 32 bits; bottom-up or top-down) when
// flags hold LR_LOADFROMFILE; the program has no bitmap resources. cx, cy: the size wanted
// (0: the file's own; the picture is stretched, nearest pixel). Null for a missing,
// truncated or malformed file.
HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT flags);
inline HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    return LoadImage(hInst, name, type, cx, cy, flags);
}
// A bitmap from a header, and with CBM_INIT the bits and colour table of info.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                int srcWidth, int srcHeight, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);

// ---------------------------------------------------------------- text
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
COLORREF SetBkColor(HDC hdc, COLORREF color);

// Text arrives as GBK bytes.
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int length);
int DrawText(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
int AddFontResource(LPCSTR fileName);
BOOL RemoveFontResource(LPCSTR fileName);
inline BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) { return TextOut(hdc, x, y, text, length); }
inline int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    return DrawText(hdc, text, length, rect, format);
}
inline HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                         DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    return CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                      outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
}
inline int AddFontResourceA(LPCSTR fileName) { return AddFontResource(fileName); }
inline BOOL RemoveFontResourceA(LPCSTR fileName) { return RemoveFontResource(fileName); }
