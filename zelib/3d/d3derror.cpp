// Names and descriptions of Direct3D results, the 3D log lines and the box of a failed
// checked call.
#include <cstdio>
#include <cstring>

#include "3d/d3dapi.h"
#include "draw/ddapi.h"
#include "platform/d3dx.h"
#include "tools/debugapi.h"

namespace {

// Turns a Direct3D result into a number, a log name or a description by searching constant tables
// from the top. D3D_ErrorNumber serves the log: D3D_LogError puts the name behind the caller's
// prefix, writes two lines, then replaces the prefix in the caller's buffer with error text.
// D3D_TryFailed, reached through the D3D_TRY macro, takes the description instead and builds the
// text of an error box. Both paths read the first table; the second one serves descriptions alone.
struct D3DErrorRow {
    HRESULT hr;
    // Above zero in kRows, which D3D_LogError relies on to tell a found row from the -1 of a
    // missing one. The rows of kDescribedOnly carry 0, and D3D_ErrorNumber does not search them.
    int number;
    // Points to a literal, so a name handed out stays valid for the whole run. It is null in
    // kDescribedOnly, whose rows must therefore stay out of the table that D3D_ErrorNumber
    // searches: D3D_LogError formats the name with %s.
    const char* name;
    const char* description;  // null: named in the log only
};

// Numbers 201 to 274 in the order of the names; 275 is not used.
const D3DErrorRow kRows[] = {
    {D3DERR_BADMAJORVERSION, 201, "<3D BADMAJORVERSION>", "The major version of the interface is not supported."},
    {D3DERR_BADMINORVERSION, 202, "<3D BADMINORVERSION>", "The minor version of the interface is not supported."},
    {D3DERR_COLORKEYATTACHED, 203, "<3D COLORKEYATTACHED>", "A texture with a colour key cannot be used here."},
    {D3DERR_CONFLICTINGTEXTUREFILTER, 204, "<3D CONFLICTINGTEXTUREFILTER>",
     "The texture filters set cannot be used together."},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, 205, "<3D CONFLICTINGTEXTUREPALETTE>",
     "The textures in use have palettes that cannot be used together."},
    {D3DERR_CONFLICTINGRENDERSTATE, 206, "<3D CONFLICTINGRENDERSTATE>",
     "The render states set cannot be used together."},
    {D3DERR_DEVICEAGGREGATED, 207, "<3D DEVICEAGGREGATED>", "The device belongs to another object."},
    {D3DERR_EXECUTE_CLIPPED_FAILED, 208, "<3D EXECUTE_CLIPPED_FAILED>", "A clipped execute buffer could not be run."},
    {D3DERR_EXECUTE_CREATE_FAILED, 209, "<3D EXECUTE_CREATE_FAILED>", "An execute buffer could not be created."},
    {D3DERR_EXECUTE_DESTROY_FAILED, 210, "<3D EXECUTE_DESTROY_FAILED>", "An execute buffer could not be destroyed."},
    {D3DERR_EXECUTE_FAILED, 211, "<3D EXECUTE_FAILED>", "An execute buffer could not be run."},
    {D3DERR_EXECUTE_LOCK_FAILED, 212, "<3D EXECUTE_LOCK_FAILED>", "An execute buffer could not be locked."},
    {D3DERR_EXECUTE_LOCKED, 213, "<3D EXECUTE_LOCKED>", "The execute buffer is locked."},
    {D3DERR_EXECUTE_NOT_LOCKED, 214, "<3D EXECUTE_NOT_LOCKED>", "The execute buffer is not locked."},
    {D3DERR_EXECUTE_UNLOCK_FAILED, 215, "<3D EXECUTE_UNLOCK_FAILED>", "An execute buffer could not be unlocked."},
    {D3DERR_INITFAILED, 216, "<3D INITFAILED>", "The device could not be started."},
    {D3DERR_INBEGIN, 217, "<3D INBEGIN>", "The call is not allowed between the begin and the end of a primitive."},
    {D3DERR_INVALID_DEVICE, 218, "<3D INVALID_DEVICE>", "The device asked for is not valid."},
    {D3DERR_INVALIDCURRENTVIEWPORT, 219, "<3D INVALIDCURRENTVIEWPORT>", "The current viewport is not valid."},
    {D3DERR_INVALIDMATRIX, 220, "<3D INVALIDMATRIX>", "The matrix cannot be used: its determinant is zero."},
    {D3DERR_INVALIDPALETTE, 221, "<3D INVALIDPALETTE>", "The palette is not valid."},
    {D3DERR_INVALIDPRIMITIVETYPE, 222, "<3D INVALIDPRIMITIVETYPE>", "The primitive type is not valid."},
    {D3DERR_INVALIDRAMPTEXTURE, 223, "<3D INVALIDRAMPTEXTURE>", "A ramp texture cannot be used here."},
    {D3DERR_INVALIDVERTEXFORMAT, 224, "<3D INVALIDVERTEXFORMAT>", "The vertex format is not valid."},
    {D3DERR_INVALIDVERTEXTYPE, 225, "<3D INVALIDVERTEXTYPE>", "The vertex type is not valid."},
    {D3DERR_LIGHT_SET_FAILED, 226, "<3D LIGHT_SET_FAILED>", "The light could not be set."},
    {D3DERR_LIGHTHASVIEWPORT, 227, "<3D LIGHTHASVIEWPORT>", "The light belongs to a viewport already."},
    {D3DERR_LIGHTNOTINTHISVIEWPORT, 228, "<3D LIGHTNOTINTHISVIEWPORT>", "The light does not belong to this viewport."},
    {D3DERR_MATERIAL_CREATE_FAILED, 229, "<3D MATERIAL_CREATE_FAILED>", "A material could not be created."},
    {D3DERR_MATERIAL_DESTROY_FAILED, 230, "<3D MATERIAL_DESTROY_FAILED>", "A material could not be destroyed."},
    {D3DERR_MATERIAL_GETDATA_FAILED, 231, "<3D MATERIAL_GETDATA_FAILED>", "A material could not be read."},
    {D3DERR_MATERIAL_SETDATA_FAILED, 232, "<3D MATERIAL_SETDATA_FAILED>", "A material could not be written."},
    {D3DERR_MATRIX_CREATE_FAILED, 233, "<3D MATRIX_CREATE_FAILED>", "A matrix could not be created."},
    {D3DERR_MATRIX_DESTROY_FAILED, 234, "<3D MATRIX_DESTROY_FAILED>", "A matrix could not be destroyed."},
    {D3DERR_MATRIX_GETDATA_FAILED, 235, "<3D MATRIX_GETDATA_FAILED>", "A matrix could not be read."},
    {D3DERR_MATRIX_SETDATA_FAILED, 236, "<3D MATRIX_SETDATA_FAILED>", "A matrix could not be written."},
    {D3DERR_NOCURRENTVIEWPORT, 237, "<3D NOCURRENTVIEWPORT>", "No viewport is current."},
    {D3DERR_NOTINBEGIN, 238, "<3D NOTINBEGIN>", "The call is only allowed between the begin and the end of a primitive."},
    {D3DERR_NOVIEWPORTS, 239, "<3D NOVIEWPORTS>", "The device has no viewport."},
    {D3DERR_SCENE_BEGIN_FAILED, 240, "<3D SCENE_BEGIN_FAILED>", "The scene could not begin."},
    {D3DERR_SCENE_END_FAILED, 241, "<3D SCENE_END_FAILED>", "The scene could not end."},
    {D3DERR_SCENE_IN_SCENE, 242, "<3D SCENE_IN_SCENE>", "A scene has begun already."},
    {D3DERR_SCENE_NOT_IN_SCENE, 243, "<3D SCENE_NOT_IN_SCENE>", "No scene has begun."},
    {D3DERR_SETVIEWPORTDATA_FAILED, 244, "<3D SETVIEWPORTDATA_FAILED>", "The viewport could not be set."},
    {D3DERR_STENCILBUFFER_NOTPRESENT, 245, "<3D STENCILBUFFER_NOTPRESENT>", "The device has no stencil buffer."},
    {D3DERR_SURFACENOTINVIDMEM, 246, "<3D SURFACENOTINVIDMEM>", "The surface must lie in video memory for this device."},
    {D3DERR_TEXTURE_BADSIZE, 247, "<3D TEXTURE_BADSIZE>", "The size of the texture cannot be used."},
    {D3DERR_TEXTURE_CREATE_FAILED, 248, "<3D TEXTURE_CREATE_FAILED>", "A texture could not be created."},
    {D3DERR_TEXTURE_DESTROY_FAILED, 249, "<3D TEXTURE_DESTROY_FAILED>", "A texture could not be destroyed."},
    {D3DERR_TEXTURE_GETSURF_FAILED, 250, "<3D TEXTURE_GETSURF_FAILE>", "The surface of a texture could not be found."},
    {D3DERR_TEXTURE_LOAD_FAILED, 251, "<3D TEXTURE_LOAD_FAILED>", "A texture could not be loaded."},
    {D3DERR_TEXTURE_LOCK_FAILED, 252, "<3D TEXTURE_LOCK_FAILED>", "A texture could not be locked."},
    {D3DERR_TEXTURE_LOCKED, 253, "<3D TEXTURE_LOCKED>", "The texture is locked."},
    {D3DERR_TEXTURE_NO_SUPPORT, 254, "<3D TEXTURE_NO_SUPPORT>", "The device cannot draw textures."},
    {D3DERR_TEXTURE_NOT_LOCKED, 255, "<3D TEXTURE_NOT_LOCKED>", "The texture is not locked."},
    {D3DERR_TEXTURE_SWAP_FAILED, 256, "<3D TEXTURE_SWAP_FAILED>", "Two textures could not be swapped."},
    {D3DERR_TEXTURE_UNLOCK_FAILED, 257, "<3D TEXTURE_UNLOCK_FAILED>", "A texture could not be unlocked."},
    {D3DERR_TOOMANYOPERATIONS, 258, "<3D TOOMANYOPERATIONS>",
     "The texture operations set are more than the device can do at once."},
    {D3DERR_TOOMANYPRIMITIVES, 259, "<3D TOOMANYPRIMITIVES>", "More primitives were sent than the device can take."},
    {D3DERR_UNSUPPORTEDALPHAARG, 260, "<3D UNSUPPORTEDALPHAARG>", "The device cannot take this alpha argument."},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, 261, "<3D UNSUPPORTEDALPHAOPERATION>",
     "The device cannot do this alpha operation."},
    {D3DERR_UNSUPPORTEDCOLORARG, 262, "<3D UNSUPPORTEDCOLORARG>", "The device cannot take this colour argument."},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, 263, "<3D UNSUPPORTEDCOLOROPERATION>",
     "The device cannot do this colour operation."},
    {D3DERR_UNSUPPORTEDFACTORVALUE, 264, "<3D UNSUPPORTEDFACTORVALUE>", "The device cannot take this texture factor."},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, 265, "<3D UNSUPPORTEDTEXTUREFILTER>",
     "The device cannot use this texture filter."},
    {D3DERR_VBUF_CREATE_FAILED, 266, "<3D VBUF_CREATE_FAILED>", "A vertex buffer could not be created."},
    {D3DERR_VERTEXBUFFERLOCKED, 267, "<3D VERTEXBUFFERLOCKED>", "The vertex buffer is locked."},
    {D3DERR_VERTEXBUFFEROPTIMIZED, 268, "<3D VERTEXBUFFEROPTIMIZED>",
     "An optimised vertex buffer cannot be locked or changed."},
    {D3DERR_VIEWPORTDATANOTSET, 269, "<3D VIEWPORTDATANOTSET>", "The viewport has not been given its data."},
    {D3DERR_VIEWPORTHASNODEVICE, 270, "<3D VIEWPORTHASNODEVICE>", "The viewport belongs to no device."},
    {D3DERR_WRONGTEXTUREFORMAT, 271, "<3D WRONGTEXTUREFORMAT>", "The pixel format of the texture cannot be used."},
    {D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY, 272, "<3D ZBUFF_NEEDS_SYSTEMMEMORY>",
     "This device needs its Z buffer in system memory."},
    {D3DERR_ZBUFF_NEEDS_VIDEOMEMORY, 273, "<3D ZBUFF_NEEDS_VIDEOMEMORY>",
     "This device needs its Z buffer in video memory."},
    {D3DERR_ZBUFFER_NOTPRESENT, 274, "<3D ZBUFFER_NOTPRESENT>", "The render target has no Z buffer."},
    {DDERR_INVALIDOBJECT, 276, "<3D INVALIDOBJECT>", nullptr},
    {DDERR_INVALIDPARAMS, 277, "<3D INVALIDPARAMS>", nullptr},
};

// Codes a checked call describes although the log does not name them.
const D3DErrorRow kDescribedOnly[] = {
    {D3DERR_VERTEXBUFFERUNLOCKFAILED, 0, nullptr, "A vertex buffer could not be unlocked after it was overrun."},
    {D3DERR_INVALIDSTATEBLOCK, 0, nullptr, "The state block handle is not valid."},
    {D3DERR_INBEGINSTATEBLOCK, 0, nullptr, "The call is not allowed while a state block is being recorded."},
    {D3DERR_NOTINBEGINSTATEBLOCK, 0, nullptr, "The call is only allowed while a state block is being recorded."},
};

// Goes out together with -1. D3D_LogError receives it too, but for such a result it composes its
// line from the D3DX text, so this name does not reach its log lines.
const char kUnknownName[] = "<3D UNKNOW> Unknow error, the error is not in error list.";
const char kLogName[] = "DDApi.log";

// Sends the same line to the debugger and to the log file. The line break is written apart from
// the text, so callers pass text without one and need no room for it in their buffers.
void LogLine(const char* text) {
    OutputDebugStringA(text);
    OutputDebugStringA("\n");
    DEBUG_AppendText(kLogName, text);
    DEBUG_AppendText(kLogName, "\n");
}

// Null has two meanings here: the result is in neither table, or its row has no description, as
// for DDERR_INVALIDPARAMS. D3D_TryFailed treats both alike and leaves the description line out.
const char* Description(HRESULT hr) {
    for (const D3DErrorRow& row : kRows)
        if (row.hr == hr) return row.description;
    for (const D3DErrorRow& row : kDescribedOnly)
        if (row.hr == hr) return row.description;
    return nullptr;
}

}  // namespace

// name may be null when the number alone is wanted; otherwise it is set on both ways out. For
// example D3DERR_INBEGIN gives 217 and "<3D INBEGIN>". D3D_OK has no row, so success comes back as
// -1 like an unknown code.
int D3D_ErrorNumber(HRESULT result, const char** name) {
    // The system's invalid-argument result is the DirectDraw one: both are E_INVALIDARG.
    for (const D3DErrorRow& row : kRows) {
        if (row.hr != result) continue;
        if (name) *name = row.name;
        return row.number;
    }
    if (name) *name = kUnknownName;
    return -1;
}

// text is read as a prefix first and written as a result last, so one buffer serves both ways.
// With "D3D SetTransform Error - " and DDERR_INVALIDOBJECT the log gets "<276>D3D SetTransform
// Error - <3D INVALIDOBJECT>" and then "<276>". The number returned comes from DD_ErrorText, not
// from the table.
int D3D_LogError(HRESULT result, char* text) {
    const char* name = nullptr;
    const int number = D3D_ErrorNumber(result, &name);
    char composed[256];
    // A known code is logged as prefix and table name, with a null prefix taken as empty. Any
    // other code gets the D3DX text in place of both, under the number -1.
    if (number > 0) {
        std::snprintf(composed, sizeof composed, "%s%s", text ? text : "", name);
    } else {
        D3DXGetErrorString(result, sizeof composed, composed);
    }
    // Large enough for the whole composed text: at most 255 characters, two angle brackets and a
    // number of at most three characters make 260, plus the terminator.
    char line[300];
    std::snprintf(line, sizeof line, "<%d>%s", number, composed);
    LogLine(line);
    std::snprintf(line, sizeof line, "<%d>", number);
    LogLine(line);

    char message[256];
    D3DXGetErrorString(result, sizeof message, message);
    const int ddNumber = DD_ErrorText(result, message);
    // The bound is the size the caller has to provide, since a pointer carries none. A null text
    // skips the copy and the number is still returned.
    if (text) std::snprintf(text, 256, "%s", message);
    return ddNumber;
}

// Builds the box text in up to three pieces, with n as the running length, and cuts it at 1023
// characters. A call text of 20 characters gives n = 34, so the description starts at text + 34
// with 990 bytes left.
HRESULT D3D_TryFailed(const char* callText, HRESULT result, const char* file, int line) {
    char text[1024];
    int n = std::snprintf(text, sizeof text, "D3D_TRY ( %s );\n", callText ? callText : "");
    const char* description = Description(result);
    // snprintf returns the length it would have needed, so n can pass the buffer's end after a
    // cut. A call text of 1100 characters gives 1114; without this test text + n would point
    // outside the buffer and the unsigned size would wrap to a huge number.
    if (description && n >= 0 && n < static_cast<int>(sizeof text))
        n += std::snprintf(text + n, sizeof text - n, "%s\n", description);
    // Tested again because the description may have filled the buffer in the meantime. The file
    // and line are dropped then, while the call text in front of them is kept.
    if (n >= 0 && n < static_cast<int>(sizeof text))
        std::snprintf(text + n, sizeof text - n, "File: %s\nLine: %d\n", file ? file : "", line);
    DEBUG_Error(nullptr, 0, text, nullptr);
    // Handed back unchanged, so a function can report and return in one statement. D3D_TRY itself
    // ignores it.
    return result;
}
