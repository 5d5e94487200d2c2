// Carries out clears and draws described in D3D state values as OpenGL calls on an offscreen
// framebuffer. A draw looks up its texture by surface serial, picks or builds the shader program
// for its combination of states, translates the remaining states to GL, then streams its vertices
// and indices through one shared pair of buffers. Programs, textures and those buffers are shared
// by all framebuffers and outlive each of them. A texture has to be uploaded before the draw that
// names it, since an unknown serial draws as untextured. Pixels come in and go out as whole
// pictures.
#define GL_GLEXT_PROTOTYPES 1
#include "gl_render.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <string>
#include <unordered_map>

#include "platform/win.h"

namespace plat::gl {

namespace {

// Screen positions arrive as (sx w, sy w, sz w, w) with D3D's pixel centres on whole
// numbers; GL's centres lie on halves, and with the upper-left origin its rows run top
// down like the target's memory.
const char* kVertexShader = R"(
uniform vec2 uTarget;
in vec4 aPos;
in vec4 aDiffuse;
in vec4 aSpecular;
in vec2 aTex;
out vec4 vDiffuse;
out vec4 vSpecular;
flat out vec4 fDiffuse;
flat out vec4 fSpecular;
out vec2 vTex;
void main() {
    float w = aPos.w;
    gl_Position = vec4(2.0 * (aPos.x + 0.5 * w) / uTarget.x - w, w - 2.0 * (aPos.y + 0.5 * w) / uTarget.y, aPos.z, w);
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
    fDiffuse = aDiffuse;
    fSpecular = aSpecular;
    vTex = aTex;
}
)";

// Texture stage 0 with the operations the device validates, then specular, fog and the
// alpha test. Everything but the texture factor, fog colour and alpha reference is fixed per
// program (the prologue's switches), so each program runs only the operations its draws use:
// a software rasteriser pays for every branch of a general shader on every pixel, and a
// shader that may discard cannot test depth before shading.
const char* kFragmentShader = R"(
uniform sampler2D uTexture;
uniform vec4 uFactor;
uniform vec3 uFogColor;
uniform int uAlphaRef;
in vec4 vDiffuse;
in vec4 vSpecular;
flat in vec4 fDiffuse;
flat in vec4 fSpecular;
in vec2 vTex;
out vec4 oColor;

vec4 Arg(int a, vec4 diffuse, vec4 specular, vec4 texel) {
    int select = a & 15;
    vec4 v = diffuse;
    if (select == 2) v = texel;
    else if (select == 3) v = uFactor;
    else if (select == 4) v = specular;
    if ((a & 32) != 0) v = vec4(v.a);
    if ((a & 16) != 0) v = vec4(1.0) - v;
    return v;
}

vec4 Op(ivec3 o, vec4 diffuse, vec4 specular, vec4 texel) {
    if (o.x == 1) return diffuse;
    vec4 a1 = Arg(o.y, diffuse, specular, texel);
    vec4 a2 = Arg(o.z, diffuse, specular, texel);
    if (o.x == 2) return a1;
    if (o.x == 3) return a2;
    if (o.x == 7) return a1 + a2;
    if (o.x == 12) return mix(a2, a1, diffuse.a);
    return a1 * a2;
}

bool Compare(int f, int a, int r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}

void main() {
#if FLAT
    vec4 diffuse = fDiffuse;
    vec4 specular = fSpecular;
#else
    vec4 diffuse = vDiffuse;
    vec4 specular = vSpecular;
#endif
#if HAS_TEXTURE
    vec4 texel = texture(uTexture, vTex);
#else
    vec4 texel = vec4(1.0);
#endif
    vec3 c = clamp(Op(ivec3(COLOR_STAGE), diffuse, specular, texel).rgb, 0.0, 1.0);
    float a = clamp(Op(ivec3(ALPHA_STAGE), diffuse, specular, texel).a, 0.0, 1.0);
#if SPECULAR
    c = min(c + specular.rgb, vec3(1.0));
#endif
#if FOG
    c = mix(uFogColor, c, vSpecular.a);
#endif
#if ALPHA_TEST
    if (!Compare(ALPHA_FUNC, int(a * 255.0 + 0.5), uAlphaRef)) discard;
#endif
    oColor = vec4(c, a);
}
)";

// A linked program with its uniform locations. A location stays -1 where the program's switches
// compiled the uniform out, and GL ignores writes to -1, so Draw sets every uniform without asking
// which ones exist.
struct Program {
    GLuint id = 0;
    GLint target = -1, texture = -1, factor = -1, fogColor = -1, alphaRef = -1;
    bool ok = false;
};

// Joins the prologue and the source into one shader. The prologue goes first because #version must
// precede everything else in GLSL. A failed compile is logged and the shader returned all the
// same; linking then fails, which MakeProgram records in ok.
GLuint Compile(GLenum kind, const std::string& prologue, const char* source) {
    GLuint s = glCreateShader(kind);
    const char* parts[] = {prologue.c_str(), source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        OutputDebugString("OpenGL shader: ");
        OutputDebugString(log);
        OutputDebugString("\n");
    }
    return s;
}

// What a program fixes of a draw's state, packed into one number.
uint64_t ProgramKey(const DrawState& s, bool textured) {
    // The fields take 45 of the 64 bits. Whatever MakeProgram writes into the prologue must be in
    // here too, or draws that differ in it would share the program of whichever came first.
    uint64_t k = 0;
    // Shifts the key up and adds the value's low bits. Textured, gouraud, specular gives 1, then
    // 2, then 5. A value wider than its field is cut, so it could collide with another.
    auto put = [&](uint64_t v, int bits) { k = k << bits | (v & ((uint64_t(1) << bits) - 1)); };
    put(textured, 1);
    put(s.shade == D3DSHADE_FLAT, 1);
    put(s.specular, 1);
    put(s.fog, 1);
    put(s.alphaTest, 1);
    // The function counts only while the test is on, so draws without the test share a program
    // whatever function is set.
    put(s.alphaTest ? s.alphaFunc : 0, 4);
    // Six bits hold the argument's selector (low four bits) and the two modifier flags 16 and 32
    // that the shader's Arg looks at.
    put(s.colorOp, 6), put(s.colorArg1, 6), put(s.colorArg2, 6);
    put(s.alphaOp, 6), put(s.alphaArg1, 6), put(s.alphaArg2, 6);
    return k;
}

// Writes the state as #defines in front of the shared fragment source. The default colour stage
// becomes "#define COLOR_STAGE 4, 2, 1", which the shader reads as ivec3(4, 2, 1): texel times
// diffuse.
Program MakeProgram(const DrawState& s, bool textured) {
    // The text takes about 190 characters plus twelve integers, so it fits even when each number
    // has its full eleven characters.
    char prologue[512];
    std::snprintf(prologue, sizeof prologue,
                  "#version 130\n#define HAS_TEXTURE %d\n#define FLAT %d\n#define SPECULAR %d\n#define FOG %d\n"
                  "#define ALPHA_TEST %d\n#define ALPHA_FUNC %d\n#define COLOR_STAGE %d, %d, %d\n"
                  "#define ALPHA_STAGE %d, %d, %d\n",
                  textured, s.shade == D3DSHADE_FLAT, s.specular, s.fog, s.alphaTest, int(s.alphaFunc),
                  int(s.colorOp), int(s.colorArg1), int(s.colorArg2), int(s.alphaOp), int(s.alphaArg1),
                  int(s.alphaArg2));
    Program q;
    q.id = glCreateProgram();
    const GLuint vs = Compile(GL_VERTEX_SHADER, "#version 130\n", kVertexShader);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, prologue, kFragmentShader);
    glAttachShader(q.id, vs);
    glAttachShader(q.id, fs);
    // Attribute numbers take effect at link time, so they are bound before it. Draw feeds its
    // vertex data to these same numbers, 0 to 3.
    glBindAttribLocation(q.id, 0, "aPos");
    glBindAttribLocation(q.id, 1, "aDiffuse");
    glBindAttribLocation(q.id, 2, "aSpecular");
    glBindAttribLocation(q.id, 3, "aTex");
    glBindFragDataLocation(q.id, 0, "oColor");
    glLinkProgram(q.id);
    // Attached shaders are only marked for deletion here and go away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(q.id, GL_LINK_STATUS, &linked);
    q.ok = linked != 0;
    auto at = [&](const char* name) { return glGetUniformLocation(q.id, name); };
    q.target = at("uTarget");
    q.texture = at("uTexture");
    q.factor = at("uFactor");
    q.fogColor = at("uFogColor");
    q.alphaRef = at("uAlphaRef");
    return q;
}

// The context's fixed conventions and the buffers every draw streams through, set once.
struct Context {
    GLuint vbo = 0, ibo = 0;
};

// The first call does the setup, so it must come with the GL context current. The constructor,
// ProgramFor and UploadTexture all call this, which puts the conventions in place before anything
// depends on them.
Context& TheContext() {
    static Context c = [] {
        Context q;
        glGenBuffers(1, &q.vbo);
        glGenBuffers(1, &q.ibo);
        // Row 0 becomes the top row for drawing, scissoring and reading back, and depth runs from
        // 0 to 1 as in D3D instead of GL's -1 to 1.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        // D3D takes a flat triangle's colour from its first vertex, GL by default from its last.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        glDisable(GL_DITHER);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // With the default alignment of 4, a row of three 16-bit texels (6 bytes) would be read as
        // 8 bytes, and the following rows would slip.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        return q;
    }();
    return c;
}

// The program of a draw, made the first time its kind of draw comes.
Program& ProgramFor(const DrawState& s, bool textured) {
    TheContext();
    // Never freed, so process exit cannot destroy the map while the GL thread is still drawing.
    static auto* programs = new std::unordered_map<uint64_t, Program>;
    const uint64_t key = ProgramKey(s, textured);
    auto it = programs->find(key);
    // A program that failed to link is kept as well, with ok false, so it is not compiled again on
    // every draw.
    if (it == programs->end()) it = programs->emplace(key, MakeProgram(s, textured)).first;
    return it->second;
}

// A GL texture with the sampler state last written to it. GL keeps filters and addressing in the
// texture object, so remembering them here lets ApplySampler skip unchanged ones.
struct Texture {
    GLuint id = 0;
    int levels = 1;
    SamplerState sampler;
    bool samplerSet = false;
};

// Keyed by surface serial. Like the program map, it is never destroyed.
std::unordered_map<uint64_t, Texture>& Textures() {
    static auto* map = new std::unordered_map<uint64_t, Texture>;
    return *map;
}

// Translates the depth comparison; the alpha test uses D3D's numbers directly in the shader.
// Unknown values pass always.
GLenum Compare(DWORD f) {
    switch (f) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// Covers the single factors only. The two BOTH... values set source and destination together, so
// Draw handles them after this call.
GLenum BlendFactor(DWORD b) {
    switch (b) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

GLenum Address(DWORD a) {
    switch (a) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// The texture must already be bound on the active unit, because the glTexParameter calls act on
// the binding and not on t.
void ApplySampler(Texture& t, const SamplerState& s) {
    if (t.samplerSet && t.sampler == s) return;
    t.sampler = s;
    t.samplerSet = true;
    // Anisotropic filtering is treated as plain linear.
    const bool linear = s.minFilter == D3DTFN_LINEAR || s.minFilter == D3DTFN_ANISOTROPIC;
    GLenum minFilter = linear ? GL_LINEAR : GL_NEAREST;
    // Mip filters apply only when there are further levels. Linear minification with a point mip
    // filter, for instance, becomes GL_LINEAR_MIPMAP_NEAREST: smooth within a level, no blending
    // between levels.
    if (t.levels > 1 && s.mipFilter == D3DTFP_POINT)
        minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (t.levels > 1 && s.mipFilter == D3DTFP_LINEAR)
        minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    const GLenum magFilter = s.magFilter == D3DTFG_POINT ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(Address(s.addressU)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(Address(s.addressV)));
    // D3DCOLOR is 0xAARRGGBB while GL wants red, green, blue, alpha: 0x80FF0000 becomes (1, 0, 0,
    // 0.502).
    const float border[4] = {float((s.border >> 16) & 0xFF) / 255.f, float((s.border >> 8) & 0xFF) / 255.f,
                             float(s.border & 0xFF) / 255.f, float(s.border >> 24) / 255.f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

}  // namespace

// ---------------------------------------------------------------- framebuffer

Framebuffer::Framebuffer(int width, int height, int zBits) : width_(width), height_(height) {
    TheContext();
    glGenFramebuffers(1, &fbo_);
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    // Storage only: the pixels are undefined until the first Upload or Clear.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    // Finishes the construction, since this also works out complete_, even for zBits 0.
    SetDepth(zBits);
}

Framebuffer::~Framebuffer() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
}

void Framebuffer::SetDepth(int zBits) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Asking for the depth it already has keeps the buffer and its contents. A new buffer starts
    // undefined and needs a clear.
    if (zBits != zBits_ || (zBits && !depth_)) {
        if (depth_) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            glDeleteRenderbuffers(1, &depth_);
            depth_ = 0;
        }
        if (zBits) {
            glGenRenderbuffers(1, &depth_);
            glBindRenderbuffer(GL_RENDERBUFFER, depth_);
            // Any nonzero depth other than 16 gets 24 bits, so 32 does too.
            glRenderbufferStorage(GL_RENDERBUFFER, zBits == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, width_,
                                  height_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        }
        zBits_ = zBits;
    }
    // Without its shaders the framebuffer could be cleared but never drawn in.
    complete_ = ProgramFor(DrawState{}, false).ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void Framebuffer::Bind() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // The viewport is the whole target because vertices arrive in target pixels. D3D's viewport
    // rectangle is enforced by the scissor box in Draw.
    glViewport(0, 0, width_, height_);
}

void Framebuffer::Upload(const uint32_t* pixels) {
    glBindTexture(GL_TEXTURE_2D, color_);
    // Rows are tightly packed here, so pixels must hold width times height words.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void Framebuffer::ReadBack(uint32_t* pixels) {
    // glReadPixels into plain memory returns only once the earlier draws are finished and copied.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The framebuffer's own byte order, so the driver copies without converting.
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void Framebuffer::Clear(const std::vector<RECT>& rects, DWORD flags, D3DCOLOR color, float z) {
    Bind();
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        bits |= GL_COLOR_BUFFER_BIT;
        // glClear obeys the write masks. A previous draw with depth writes off would otherwise
        // block the depth clear below.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(float((color >> 16) & 0xFF) / 255.f, float((color >> 8) & 0xFF) / 255.f, float(color & 0xFF) / 255.f,
                     float(color >> 24) / 255.f);
    }
    // A depth clear without a depth buffer is dropped; if nothing else was asked for, the function
    // returns before touching the scissor.
    if ((flags & D3DCLEAR_ZBUFFER) && depth_) {
        bits |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(z);
    }
    if (!bits) return;
    glEnable(GL_SCISSOR_TEST);
    for (const RECT& r : rects) {
        // Empty or inverted rectangles are skipped, as glScissor rejects negative sizes. An empty
        // list clears nothing.
        if (r.right <= r.left || r.bottom <= r.top) continue;
        // The scissor box counts rows from the upper left too (clip control).
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(bits);
    }
}

void Framebuffer::Draw(const DrawState& s, D3DPRIMITIVETYPE type, const d3d::ScreenVertex* vertices,
                       size_t vertexCount, const uint32_t* indices, size_t indexCount) {
    // A serial with no uploaded texture falls back to the untextured program, where the texel
    // counts as opaque white.
    const auto tex = s.texture ? Textures().find(s.texture) : Textures().end();
    const bool textured = tex != Textures().end();
    Program& p = ProgramFor(s, textured);
    if (!p.ok || !complete_) return;
    Bind();
    glUseProgram(p.id);
    // This size must match the framebuffer's own, which Bind uses for the viewport. On a 640 wide
    // target, x = 0 then lands at 0.5, the centre of the first pixel.
    glUniform2f(p.target, float(s.targetWidth), float(s.targetHeight));

    glEnable(GL_SCISSOR_TEST);
    glScissor(s.viewX, s.viewY, s.viewWidth, s.viewHeight);
    if (s.depthTest && depth_) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(Compare(s.zFunc));
        glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    } else {
        // GL writes no depth either while the test is off, so the depth mask needs no setting
        // here.
        glDisable(GL_DEPTH_TEST);
    }
    // GL's winding is the screen's here; D3D names the winding it removes.
    if (s.cull == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // D3DCULL_CCW makes clockwise triangles the front, so culling the back removes the
        // counter-clockwise ones.
        glFrontFace(s.cull == D3DCULL_CCW ? GL_CW : GL_CCW);
    }
    glPolygonMode(GL_FRONT_AND_BACK, s.fill == D3DFILL_POINT ? GL_POINT : s.fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    if (s.blend) {
        glEnable(GL_BLEND);
        GLenum src = BlendFactor(s.srcBlend), dst = BlendFactor(s.destBlend);
        // These two modes override destBlend, whatever it holds.
        if (s.srcBlend == D3DBLEND_BOTHSRCALPHA) src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
        if (s.srcBlend == D3DBLEND_BOTHINVSRCALPHA) src = GL_ONE_MINUS_SRC_ALPHA, dst = GL_SRC_ALPHA;
        glBlendFunc(src, dst);
    } else {
        glDisable(GL_BLEND);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Uniform values belong to the program and stay from its last draw, so they are all written
    // again for each draw, after glUseProgram.
    const D3DCOLOR f = s.textureFactor;
    glUniform4f(p.factor, float((f >> 16) & 0xFF) / 255.f, float((f >> 8) & 0xFF) / 255.f, float(f & 0xFF) / 255.f,
                float(f >> 24) / 255.f);
    glUniform3f(p.fogColor, float((s.fogColor >> 16) & 0xFF) / 255.f, float((s.fogColor >> 8) & 0xFF) / 255.f,
                float(s.fogColor & 0xFF) / 255.f);
    // The shader compares whole numbers from 0 to 255: an alpha of 0.5 becomes 128 and is tested
    // against this byte.
    glUniform1i(p.alphaRef, GLint(s.alphaRef & 0xFF));

    glActiveTexture(GL_TEXTURE0);
    glUniform1i(p.texture, 0);
    if (textured) {
        glBindTexture(GL_TEXTURE_2D, tex->second.id);
        ApplySampler(tex->second, s.sampler);
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    const Context& context = TheContext();
    glBindBuffer(GL_ARRAY_BUFFER, context.vbo);
    // Giving the buffer new storage for each draw spares waiting for earlier draws that still read
    // the old contents.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * sizeof(d3d::ScreenVertex)), vertices, GL_STREAM_DRAW);
    const GLsizei stride = sizeof(d3d::ScreenVertex);
    glEnableVertexAttribArray(0);
    // The offsets mirror d3d::ScreenVertex: four position floats at 0, diffuse at 16, specular at
    // 20, two texture coordinates at 24. A change to that struct must be followed here.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    // A D3DCOLOR lies in memory as B, G, R, A; GL_BGRA puts the channels back in order and
    // normalising scales them to 0..1.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(20));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));

    GLenum mode = GL_TRIANGLES;
    switch (type) {
        case D3DPT_POINTLIST: mode = GL_POINTS; break;
        case D3DPT_LINELIST: mode = GL_LINES; break;
        case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; break;
        case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; break;
        case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; break;
        default: break;
    }
    if (indices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, context.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount * sizeof(uint32_t)), indices, GL_STREAM_DRAW);
        // The null pointer is an offset of 0 into the bound index buffer.
        glDrawElements(mode, GLsizei(indexCount), GL_UNSIGNED_INT, nullptr);
    } else {
        // Without indices the vertices are used in order and indexCount is ignored.
        glDrawArrays(mode, 0, GLsizei(vertexCount));
    }
}

// ---------------------------------------------------------------- textures

void UploadTexture(uint64_t serial, TexelFormat format, const std::vector<TextureLevel>& levels) {
    TheContext();
    // The first upload of a serial creates its entry; a later one keeps the GL texture and
    // replaces its images.
    Texture& t = Textures()[serial];
    if (!t.id) glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // These defaults fit both 1555 formats: alpha in the top bit, then red, green, blue, so 0xFC00
    // is opaque red.
    GLenum layout = GL_BGRA, type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
    bool opaque = false;
    switch (format) {
        case TexelFormat::Rgb565: layout = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5, opaque = true; break;
        case TexelFormat::Xrgb1555: opaque = true; break;
        case TexelFormat::Argb1555: break;
        case TexelFormat::Argb4444: type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
        case TexelFormat::Xrgb8888: type = GL_UNSIGNED_INT_8_8_8_8_REV, opaque = true; break;
        case TexelFormat::Argb8888: type = GL_UNSIGNED_INT_8_8_8_8_REV; break;
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        const TextureLevel& l = levels[i];
        // Skips the padding of the surface's rows: with a width of 100 and rowPixels of 128, 28
        // texels are passed over after each row.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, l.rowPixels);
        glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, l.width, l.height, 0, layout, type, l.bytes.data());
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The chain ends where the surface's does, so a texture without levels stays complete.
    t.levels = int(levels.size());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Needs at least one level, as an empty list would give -1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t.levels - 1);
    // The X bits of the formats without alpha may hold anything, so sampling returns 1 for alpha
    // instead of them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, opaque ? GL_ONE : GL_ALPHA);
    // The right minification filter depends on the level count, which may just have changed, so
    // the next draw sets the sampler again even if its state is the same.
    t.samplerSet = false;
}

// An unknown serial is ignored. Draws that still name a deleted serial go on untextured.
void DeleteTexture(uint64_t serial) {
    auto it = Textures().find(serial);
    if (it == Textures().end()) return;
    glDeleteTextures(1, &it->second.id);
    Textures().erase(it);
}

}  // namespace plat::gl
