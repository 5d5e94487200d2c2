// Texts of DirectDraw results, the display log and the start-up error box.
#include <cstdio>
#include <cstring>

#include "draw/ddinternal.h"

namespace {

// Pairs a result code with its text. Each text has to open with a "<NAME> " tag, because
// ErrorDescription looks for the first '>' and skips two characters to reach the sentence; a row
// without the tag would leave it with no '>' to start from.
struct DDErrorRow {
    HRESULT hr;
    const char* text;
};

// In error-number order: the row's index + 1 is its number.
const DDErrorRow kRows[] = {
    {DDERR_ALREADYINITIALIZED, "<ALREADYINITIALIZED> This object is already initialized."},
    {DDERR_CANNOTATTACHSURFACE, "<CANNOTATTACHSURFACE> This surface can not be attached to the requested surface."},
    {DDERR_CANNOTDETACHSURFACE, "<CANNOTDETACHSURFACE> This surface can not be detached from the requested surface."},
    {DDERR_CURRENTLYNOTAVAIL, "<CURRENTLYNOTAVAIL> Support is currently not available."},
    {DDERR_EXCEPTION, "<EXCEPTION> An exception was encountered while performing the requested operation."},
    {DDERR_GENERIC, "<GENERIC> Generic failure."},
    {DDERR_HEIGHTALIGN, "<HEIGHTALIGN> Height of rectangle provided is not a multiple of reqd alignment."},
    {DDERR_INCOMPATIBLEPRIMARY, "<INCOMPATIBLEPRIMARY> Unable to match primary surface creation request with existing primary surface."},
    {DDERR_INVALIDCAPS, "<INVALIDCAPS> One or more of the caps bits passed to the callback are incorrect."},
    {DDERR_INVALIDCLIPLIST, "<INVALIDCLIPLIST> DirectDraw does not support the provided clip list."},
    {DDERR_INVALIDMODE, "<INVALIDMODE> DirectDraw does not support the requested mode."},
    {DDERR_INVALIDOBJECT, "<INVALIDOBJECT> DirectDraw received a pointer that was an invalid DIRECTDRAW object."},
    {DDERR_INVALIDPARAMS, "<INVALIDPARAMS> One or more of the parameters passed to the callback function are incorrect."},
    {DDERR_INVALIDPIXELFORMAT, "<INVALIDPIXELFORMAT> The pixel format was invalid as specified."},
    {DDERR_INVALIDRECT, "<INVALIDRECT> The rectangle provided was invalid."},
    {DDERR_LOCKEDSURFACES, "<LOCKEDSURFACES> The operation cannot be carried out because one or more surfaces are locked."},
    {DDERR_NO3D, "<NO3D> There is no 3D present."},
    {DDERR_NOALPHAHW, "<NOALPHAHW> The operation cannot be carried out because there is no alpha acceleration hardware present or available."},
    {DDERR_NOCLIPLIST, "<NOCLIPLIST> No clip list is available."},
    {DDERR_NOCOLORCONVHW, "<NOCOLORCONVHW> The operation cannot be carried out because there is no color conversion hardware present or available."},
    {DDERR_NOCOOPERATIVELEVELSET, "<NOCOOPERATIVELEVELSET> Create function called without the cooperative level being set."},
    {DDERR_NOCOLORKEY, "<NOCOLORKEY> The surface does not currently have a color key."},
    {DDERR_NOCOLORKEYHW, "<NOCOLORKEYHW> The operation cannot be carried out because there is no hardware support of the destination color key."},
    {DDERR_NODIRECTDRAWSUPPORT, "<NODIRECTDRAWSUPPORT> No DirectDraw support is possible with the current display driver."},
    {DDERR_NOEXCLUSIVEMODE, "<NOEXCLUSIVEMODE> Operation requires the application to have exclusive mode but the application does not have exclusive mode."},
    {DDERR_NOFLIPHW, "<NOFLIPHW> Flipping visible surfaces is not supported."},
    {DDERR_NOGDI, "<NOGDI> There is no GDI present."},
    {DDERR_NOMIRRORHW, "<NOMIRRORHW> The operation cannot be carried out because there is no hardware present or available for mirroring."},
    {DDERR_NOTFOUND, "<NOTFOUND> The requested item was not found."},
    {DDERR_NOOVERLAYHW, "<NOOVERLAYHW> The operation cannot be carried out because there is no overlay hardware present or available."},
    {DDERR_NORASTEROPHW, "<NORASTEROPHW> The operation cannot be carried out because there is no appropriate raster operation hardware present or available."},
    {DDERR_NOROTATIONHW, "<NOROTATIONHW> The operation cannot be carried out because there is no rotation hardware present or available."},
    {DDERR_NOSTRETCHHW, "<NOSTRETCHHW> The operation cannot be carried out because there is no hardware support for stretching."},
    {DDERR_NOT4BITCOLOR, "<NOT4BITCOLOR> The surface is not using a 4 bit color palette and the requested operation requires one."},
    {DDERR_NOT4BITCOLORINDEX, "<NOT4BITCOLORINDEX> The surface is not using a 4 bit color index palette and the requested operation requires one."},
    {DDERR_NOT8BITCOLOR, "<NOT8BITCOLOR> The surface is not using an 8 bit color palette and the requested operation requires one."},
    {DDERR_NOTEXTUREHW, "<NOTEXTUREHW> The operation cannot be carried out because there is no texture mapping hardware present or available."},
    {DDERR_NOVSYNCHW, "<NOVSYNCHW> The operation cannot be carried out because there is no hardware support for vertical blank synchronized operations."},
    {DDERR_NOZBUFFERHW, "<NOZBUFFERHW> The operation cannot be carried out because there is no hardware support for Z buffers."},
    {DDERR_NOZOVERLAYHW, "<NOZOVERLAYHW> The overlay surfaces cannot be z layered based on their BltOrder because the hardware does not support it."},
    {DDERR_OUTOFCAPS, "<OUTOFCAPS> The hardware needed for the requested operation has already been allocated."},
    {DDERR_OUTOFMEMORY, "<OUTOFMEMORY> DirectDraw does not have enough memory to perform the operation."},
    {DDERR_OUTOFVIDEOMEMORY, "<OUTOFVIDEOMEMORY> DirectDraw does not have enough memory to perform the operation."},
    {DDERR_OVERLAYCANTCLIP, "<OVERLAYCANTCLIP> The hardware does not support clipped overlays."},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE, "<OVERLAYCOLORKEYONLYONEACTIVE> Can only have one color key active at one time for overlays."},
    {DDERR_PALETTEBUSY, "<PALETTEBUSY> Access to this palette is being refused because the palette is already locked by another thread."},
    {DDERR_COLORKEYNOTSET, "<COLORKEYNOTSET> No source color key was specified for this operation."},
    {DDERR_SURFACEALREADYATTACHED, "<SURFACEALREADYATTACHED> This surface is already attached to the surface it is being attached to."},
    {DDERR_SURFACEALREADYDEPENDENT, "<SURFACEALREADYDEPENDENT> This surface is already a dependency of the surface it is being made a dependency of."},
    {DDERR_SURFACEBUSY, "<SURFACEBUSY> Access to this surface is being refused because the surface is already locked by another thread."},
    {DDERR_CANTLOCKSURFACE, "<CANTLOCKSURFACE> Access to this surface is being refused because no driver exists which can supply a pointer to the surface."},
    {DDERR_SURFACEISOBSCURED, "<SURFACEISOBSCURED> Access to surface refused because the surface is obscured."},
    {DDERR_SURFACELOST, "<SURFACELOST> Access to this surface is being refused because the surface is gone."},
    {DDERR_SURFACENOTATTACHED, "<SURFACENOTATTACHED> The requested surface is not attached."},
    {DDERR_TOOBIGHEIGHT, "<TOOBIGHEIGHT> Height requested by DirectDraw is too large."},
    {DDERR_TOOBIGSIZE, "<TOOBIGSIZE> Size requested by DirectDraw is too large, although the individual height and width are OK."},
    {DDERR_TOOBIGWIDTH, "<TOOBIGWIDTH> Width requested by DirectDraw is too large."},
    {DDERR_UNSUPPORTED, "<UNSUPPORTED> Action not supported."},
    {DDERR_UNSUPPORTEDFORMAT, "<UNSUPPORTEDFORMAT> The pixel format requested is unsupported by DirectDraw."},
    {DDERR_UNSUPPORTEDMASK, "<UNSUPPORTEDMASK> The bitmask in the pixel format requested is unsupported by DirectDraw."},
    {DDERR_VERTICALBLANKINPROGRESS, "<VERTICALBLANKINPROGRESS> Vertical blank is in progress."},
    {DDERR_WASSTILLDRAWING, "<WASSTILLDRAWING> Informs DirectDraw that the previous Blt which is transfering information to or from this Surface is incomplete."},
    {DDERR_XALIGN, "<XALIGN> Rectangle provided was not horizontally aligned on required boundary."},
    {DDERR_INVALIDDIRECTDRAWGUID, "<INVALIDDIRECTDRAWGUID> The GUID passed to DirectDrawCreate is not a valid DirectDraw driver identifier."},
    {DDERR_DIRECTDRAWALREADYCREATED, "<DIRECTDRAWALREADYCREATED> A DirectDraw object representing this driver has already been created for this process."},
    {DDERR_NODIRECTDRAWHW, "<NODIRECTDRAWHW> A hardware only DirectDraw object creation was attempted but the driver did not support any hardware."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "<PRIMARYSURFACEALREADYEXISTS> This process already has created a primary surface."},
    {DDERR_NOEMULATION, "<NOEMULATION> Software emulation not available."},
    {DDERR_REGIONTOOSMALL, "<REGIONTOOSMALL> The region passed to the clipper is too small."},
    {DDERR_CLIPPERISUSINGHWND, "<CLIPPERISUSINGHWND> An attempt was made to set a clip list for a clipper object that is already monitoring a window."},
    {DDERR_NOCLIPPERATTACHED, "<NOCLIPPERATTACHED> No clipper object is attached to the surface object."},
    {DDERR_NOHWND, "<NOHWND> Clipper notification requires a window handle or no window handle has previously been set as the cooperative level window."},
    {DDERR_HWNDSUBCLASSED, "<HWNDSUBCLASSED> The window handle used by DirectDraw has been subclassed and DirectDraw cannot restore its state."},
    {DDERR_HWNDALREADYSET, "<HWNDALREADYSET> The CooperativeLevel HWND has already been set. It can not be reset while the process has surfaces or palettes created."},
    {DDERR_NOPALETTEATTACHED, "<NOPALETTEATTACHED> No palette object is attached to this surface."},
    {DDERR_NOPALETTEHW, "<NOPALETTEHW> There is no hardware support for 16 or 256 color palettes."},
    {DDERR_BLTFASTCANTCLIP, "<BLTFASTCANTCLIP> A clipper is attached to a source surface passed into a BltFast call."},
    {DDERR_NOBLTHW, "<NOBLTHW> There is no blitter hardware present."},
    {DDERR_NODDROPSHW, "<NODDROPSHW> There is no DirectDraw raster operation hardware present."},
    {DDERR_OVERLAYNOTVISIBLE, "<OVERLAYNOTVISIBLE> The overlay surface is hidden, so its position cannot be read."},
    {DDERR_NOOVERLAYDEST, "<NOOVERLAYDEST> The overlay has not been given a destination yet, so its position cannot be read."},
    {DDERR_INVALIDPOSITION, "<INVALIDPOSITION> The position of the overlay on the destination is no longer legal for that destination."},
    {DDERR_NOTAOVERLAYSURFACE, "<NOTAOVERLAYSURFACE> An overlay operation was called on a surface that is not an overlay."},
    {DDERR_EXCLUSIVEMODEALREADYSET, "<EXCLUSIVEMODEALREADYSET> An attempt was made to set the cooperative level when it was already set to exclusive."},
    {DDERR_NOTFLIPPABLE, "<NOTFLIPPABLE> An attempt has been made to flip a surface that is not flippable."},
    {DDERR_CANTDUPLICATE, "<CANTDUPLICATE> Primary and 3D surfaces, or surfaces that are implicitly created, cannot be duplicated."},
    {DDERR_NOTLOCKED, "<NOTLOCKED> Surface was not locked. An attempt to unlock a surface that was not locked was made."},
    {DDERR_CANTCREATEDC, "<CANTCREATEDC> Windows can not create any more device contexts."},
    {DDERR_NODC, "<NODC> No device context was ever created for this surface."},
    {DDERR_WRONGMODE, "<WRONGMODE> This surface can not be restored because it was created in a different mode."},
    {DDERR_IMPLICITLYCREATED, "<IMPLICITLYCREATED> This surface can not be restored because it is an implicitly created surface."},
    {DDERR_NOTPALETTIZED, "<NOTPALETTIZED> The surface being used is not a palette-based surface."},
    {DDERR_UNSUPPORTEDMODE, "<UNSUPPORTEDMODE> The display is currently in an unsupported mode."},
    {DDERR_NOMIPMAPHW, "<NOMIPMAPHW> The operation cannot be carried out because there is no mip-map texture mapping hardware present or available."},
    {DDERR_INVALIDSURFACETYPE, "<INVALIDSURFACETYPE> The requested action could not be performed because the surface was of the wrong type."},
    {DDERR_NOOPTIMIZEHW, "<NOOPTIMIZEHW> The device does not support optimized surfaces."},
    {DDERR_NOTLOADED, "<NOTLOADED> The surface is an optimized surface, but has not yet been allocated any memory."},
    {DDERR_DCALREADYCREATED, "<DCALREADYCREATED> A device context has already been returned for this surface."},
    {DDERR_NONONLOCALVIDMEM, "<NONONLOCALVIDMEM> An attempt was made to allocate non-local video memory from a device that does not support it."},
    {DDERR_CANTPAGELOCK, "<CANTPAGELOCK> The attempt to page lock a surface failed."},
    {DDERR_CANTPAGEUNLOCK, "<CANTPAGEUNLOCK> The attempt to page unlock a surface failed."},
    {DDERR_NOTPAGELOCKED, "<NOTPAGELOCKED> An attempt was made to page unlock a surface with no outstanding page locks."},
    {DDERR_MOREDATA, "<MOREDATA> There is more data available than the specified buffer size could hold."},
    {DDERR_VIDEONOTACTIVE, "<VIDEONOTACTIVE> The video port is not active."},
    {DDERR_DEVICEDOESNTOWNSURFACE, "<DEVICEDOESNTOWNSURFACE> Surfaces created by one direct draw device cannot be used directly by another direct draw device."},
    {DDERR_NOTINITIALIZED, "<NOTINITIALIZED> An attempt was made to invoke an interface member of a DirectDraw object created by CoCreateInstance before it was initialized."},
    {DDERR_EXPIRED, "<EXPIRED> The data has expired and is therefore no longer valid."},
    {DDERR_NOFOCUSWINDOW, "<NOFOCUSWINDOW> Attempt was made to create or set a device window without first setting the focus window."},
};
// Holds the row count at 108 but says nothing about the order. A row inserted in the middle, with
// the count raised to match, still moves the numbers of the rows after it, and with them the 43
// that DD_ErrorText tests for, which is the row of DDERR_OUTOFVIDEOMEMORY.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 108);

// Stands in wherever ErrorNumber returns -1. That includes DD_OK, which has no row, so passing a
// successful result to DD_ErrorText also yields this text.
const char kUnknownText[] = "<UNKNOW> Unknow error, the error is not in error list.";
// Shared by DD_ErrorText and DD_PictureFailAt, so that drawing errors and picture errors end up in
// one log in the order they happen.
const char kLogName[] = "DDApi.log";

// Scans the table from the top and returns the 1-based number of the first matching row, or -1 if
// there is none. DDERR_ALREADYINITIALIZED at index 0 gives 1 and DDERR_OUTOFVIDEOMEMORY at index
// 42 gives 43. Zero is never returned, so a test for n > 0 and a test for n < 0 split the results
// the same way.
int ErrorNumber(HRESULT hr) {
    for (size_t i = 0; i < sizeof(kRows) / sizeof(kRows[0]); ++i) {
        if (kRows[i].hr == hr) return static_cast<int>(i) + 1;
    }
    return -1;
}

// Returns the text without its tag, or null when the result has no row, which tells MD_TryFailed
// to ask ComResultDescription next. The pointer leads into the constant table, so the caller
// neither frees nor changes it.
const char* ErrorDescription(HRESULT hr) {
    int n = ErrorNumber(hr);
    // This test has to come before the table access, since -1 would index the row at -2.
    if (n < 0) return nullptr;
    // The sentence behind the "<NAME> " tag.
    return std::strchr(kRows[n - 1].text, '>') + 2;
}

// Covers results that have no row in kRows. They are kept out of the table so that they take no
// error number; DD_ErrorText therefore still reports them as -1 with the unknown text, and only
// MD_TryFailed shows these sentences.
const char* ComResultDescription(HRESULT hr) {
    switch (hr) {
        // Success has a sentence too, because MD_TryFailed does not check hr itself and describes
        // whatever result it is handed.
        case DD_OK: return "The request completed successfully.";
        case E_NOINTERFACE: return "The requested interface is not supported by the object.";
        case E_POINTER: return "An invalid pointer was passed.";
        case CLASS_E_NOAGGREGATION: return "The object does not support aggregation.";
        case DDERR_NODRIVERSUPPORT: return "The display driver does not support the operation.";
        // Null means that neither lookup knows the result; MD_TryFailed then shows the expression
        // and its location without a description.
        default: return nullptr;
    }
}

}  // namespace

// Uses message in both directions: on entry it holds a prefix, on return the prefix followed by
// the error text. The copy back can take 256 bytes with the terminator, so the buffer needs that
// much room however short the prefix is. Null is accepted and means no prefix and no copy back.
// The result is the error number, or -1 for an unlisted result.
int DD_ErrorText(HRESULT hr, char* message) {
    // The text is put together in a local buffer because message is both a source and the
    // destination, and snprintf must not read from the buffer it writes to.
    char text[256];
    int n = ErrorNumber(hr);
    // The prefix comes first, so when the two together exceed 255 characters it is the end of the
    // error text that is cut off.
    std::snprintf(text, sizeof text, "%s%s", message ? message : "", n > 0 ? kRows[n - 1].text : kUnknownText);

    // Large enough for the longest case: a number such as "<108>" takes 5 characters, the text at
    // most 255 and the terminator one, 261 bytes in all.
    char line[300];
    std::snprintf(line, sizeof line, "<%d>%s", n, text);
    // The debugger output is written for each result, 43 included; only the log file below is
    // selective.
    OutputDebugString(line);
    OutputDebugString("\n");
    // A lack of video memory is answered by falling back to system memory; it is no
    // failure worth a line in the log.
    if (n != 43) {
        DEBUG_AppendText(kLogName, line);
        DEBUG_AppendText(kLogName, "\n");
    }
    // Fits a buffer of 256 bytes because snprintf has already limited text to 255 characters and a
    // terminator.
    if (message) std::strcpy(message, text);
    return n;
}

// Shuts the graphics down and tells the user why. The result is always 0, so a start-up function
// can end with "return DD_InitFail(...)" and hand its own caller a failure.
int DD_InitFail(HWND hWnd, int nStep, const char* message) {
    // This runs before message is read, so message must not lie in storage that the shutdown gives
    // up. DD_ReportFatalAt meets this by passing a buffer from its own stack frame.
    DD_QuitGraph();
    ShowWindow(hWnd, SW_HIDE);
    char text[512];
    // Step 3 with the message "no mode" reads "DirectDraw init FAILED (3): no mode". Longer
    // messages are cut at 511 characters, and a null message leaves the part after the colon
    // empty.
    std::snprintf(text, sizeof text, "DirectDraw init FAILED (%d): %s", nStep, message ? message : "");
    // MessageBox does not return until the user answers, so the shutdown and the hiding of the
    // window have to come before it, and the window reappears only after the box is closed.
    MessageBox(hWnd, text, "DirectX ERROR", MB_OK);
    ShowWindow(hWnd, SW_SHOW);
    return 0;
}

// ---------------------------------------------------------------- helpers of the layer

void DD_TraceAt(const char* file, int line, const char* text) {
    // The location goes out ahead of the text it belongs to. No line break is added after the
    // text, unlike in DD_PictureFailAt, so a caller who wants one includes it in the text.
    DEBUG_OutputFileLine(file, line);
    OutputDebugString(text);
}

// Joins prefix and error text in the caller's buffer and sends them to the debugger and the log.
// The buffer has to hold DD_MESSAGE_SIZE bytes for the prefix step and 256 bytes for the copy back
// in DD_ErrorText. The prefix must not be null and must not overlap message.
void DD_ReportAt(const char* file, int line, const char* prefix, HRESULT hr, char* message) {
    DEBUG_OutputFileLine(file, line);
    // DD_ErrorText takes its prefix from the buffer it later overwrites, so the prefix has to be
    // placed there first.
    std::snprintf(message, DD_MESSAGE_SIZE, "%s", prefix);
    DD_ErrorText(hr, message);
}

// Logs the result first and only then shuts down and shows the box, so the log entry exists before
// anything waits for the user. The number DD_ErrorText returns is dropped; the box shows step
// instead.
int DD_ReportFatalAt(const char* file, int line, const char* prefix, HRESULT hr, int step) {
    char message[DD_MESSAGE_SIZE];
    DD_ReportAt(file, line, prefix, hr, message);
    // DD_hwndGame is read as an argument, before DD_InitFail starts its shutdown, so the box and
    // the window calls work with the handle as it was at this moment.
    return DD_InitFail(DD_hwndGame, step, message);
}

// For start-up steps that fail without an HRESULT: the caller supplies the window and the finished
// text, no error number is looked up and this path adds no line to the log itself.
int DD_FailAt(const char* file, int line, HWND hWnd, int step, const char* text) {
    DEBUG_OutputFileLine(file, line);
    return DD_InitFail(hWnd, step, text);
}

// Reports without a box and without shutting the graphics down, so the program can go on without
// the picture. The 0 lets a loader return this call directly as its failure.
int DD_PictureFailAt(const char* file, int line, const char* text) {
    DEBUG_OutputFileLine(file, line);
    OutputDebugString(text);
    // The line break is sent separately, here and to the log, so text is given without one.
    OutputDebugString("\n");
    DEBUG_AppendText(kLogName, text);
    DEBUG_AppendText(kLogName, "\n");
    return 0;
}

// ---------------------------------------------------------------- checked DirectX calls

int MD_TryFailed(const char* expression, HRESULT hr, const char* file, int line) {
    char text[1024];
    // n is the length the full line would have, even if it did not fit, and it is negative if
    // formatting failed. The test before the description is added depends on both cases.
    int n = std::snprintf(text, sizeof text, "MD_TRY ( %s );\n", expression ? expression : "");
    // The numbered table is asked first and the COM sentences only if it has no row.
    const char* description = ErrorDescription(hr);
    if (!description) description = ComResultDescription(hr);
    // With the expression "a" the first line is 14 characters long, so the description starts at
    // text + 14, over the terminator, with 1010 bytes left. If the expression alone filled the
    // buffer, n would point past its end and the description is left out.
    if (description && n >= 0 && n < static_cast<int>(sizeof text)) {
        std::snprintf(text + n, sizeof text - n, "%s\n", description);
    }
    char box[1400];
    // The text uses at most 1023 of the 1400 bytes, which leaves 376 characters for the location.
    // A longer path is cut at the end, and the line number is the first thing lost.
    std::snprintf(box, sizeof box, "%sFile: %s\nLine: %d\n", text, file ? file : "", line);
    DEBUG_Error(nullptr, 0, box, nullptr);
    // Always 0, whatever hr is; deciding whether the result counts as a failure is left to the
    // caller.
    return 0;
}

