/*
 * Turns the bytes of .m3d and .m3p files into model, animation and particle objects in two passes.
 * A parser first walks the whole image through a FileReader, checking fields as it goes, and fills
 * plain structs; objects are made from those structs once the last byte has been accepted. The
 * load functions search the registries first and raise the holder count of an object already
 * there. A new object is registered after it has been filled, so a search by name does not meet a
 * half-made one. The particle parser keeps offsets instead of positions, so the file bytes must
 * stay in memory until the object is filled.
 */
#include "3d/m3dfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "3d/d3dapi.h"
#include "3d/d3dtexture.h"
#include "3d/m3d.h"
#include "draw/ddapi.h"
#include "draw/ddsurface.h"
#include "platform/files.h"
#include "tools/debugapi.h"
#include "tools/zestring.h"

namespace {

// Reads fields in order and remembers the first one that was missing or wrong.
class FileReader {
public:
    // The bytes are borrowed: data must hold size bytes and outlive the reader.
    FileReader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    std::size_t Offset() const { return m_at; }
    bool AtEnd() const { return m_at == m_size; }

    // The first failure is kept. From then on Take hands out null and the number readers return 0,
    // so a caller can read several fields in a row and test Ok once.
    void Fail(const std::string& field) {
        if (m_error.empty()) m_error = field;
    }

    const BYTE* Take(std::size_t n, const std::string& field) {
        if (!Ok()) return nullptr;
        // Written as a subtraction because m_at never exceeds m_size, while m_at + n could wrap
        // for a huge n. With 10 bytes of 12 used, n = 4 fails as 4 > 2, and m_at stays at 10.
        if (n > m_size - m_at) {
            Fail(field + " (the file ends)");
            return nullptr;
        }
        const BYTE* p = m_data + m_at;
        m_at += n;
        return p;
    }

    DWORD U32(const std::string& field) {
        const BYTE* p = Take(4, field);
        // Put together byte by byte, lowest first, so the alignment of p and the machine's byte
        // order do not matter: 2C 01 00 00 gives 0x12C, which is 300.
        return p ? DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24 : 0;
    }

    // Both bounds are allowed values. A refused count comes back as 0, so a resize by the result
    // makes an empty vector and the loop over it does not run.
    DWORD Count(const std::string& field, DWORD low, DWORD high) {
        const DWORD v = U32(field);
        if (Ok() && (v < low || v > high)) Fail(field + " out of range");
        return Ok() ? v : 0;
    }

    float Float(const std::string& field) {
        const DWORD bits = U32(field);
        float f;
        std::memcpy(&f, &bits, 4);
        // Infinities and NaNs are refused here, as one of them in a matrix or position would
        // spread through the arithmetic done with it.
        if (Ok() && !std::isfinite(f)) Fail(field + " is not a finite number");
        return Ok() ? f : 0.f;
    }

    void Floats(float* out, int n, const std::string& field) {
        // A bad number is stored as 0 and ends the loop; the rest of out keeps what it held.
        for (int i = 0; i < n && Ok(); ++i) out[i] = Float(field);
    }

    // A zero-terminated name in a 64-byte field.
    void Name(char (&out)[M3D_FILE_NAME], const std::string& field) {
        const BYTE* p = Take(M3D_FILE_NAME, field);
        if (!p) return;
        if (std::memchr(p, 0, M3D_FILE_NAME) == nullptr) {
            Fail(field + " is not terminated");
            return;
        }
        // The whole field is copied, bytes after the terminator included. The memchr above is what
        // makes out usable as a C string.
        std::memcpy(out, p, M3D_FILE_NAME);
    }

private:
    const BYTE* m_data;
    std::size_t m_size;
    // Stays at or below m_size: Take moves it on only after comparing with the bytes left.
    std::size_t m_at = 0;
    std::string m_error;
};

// One vertex as it goes to the device. FillBuffer copies these records raw into buffers made with
// M3D_FVF_MODEL, so the order and size of the fields must agree with that format.
struct Vertex {
    float x, y, z, nx, ny, nz;
    DWORD diffuse;
    float u, v;
};
static_assert(sizeof(Vertex) == 36);

void ReadVertices(FileReader& r, Vertex* out, DWORD n, const std::string& field) {
    for (DWORD i = 0; i < n && r.Ok(); ++i) {
        Vertex v{};
        // Fills x to nz as one run of six floats, and below u and v as a run of two, so these
        // members must stay next to each other.
        r.Floats(&v.x, 6, field);
        v.diffuse = r.U32(field);
        r.Floats(&v.u, 2, field);
        if (out) out[i] = v;
    }
}

struct SlotData {
    char picture[M3D_FILE_NAME];
    DWORD key, mips, faces;
    std::vector<WORD> indices;
};

// A parsed sub-model. frameVertices and pick stay empty unless deformable is 1. The vectors free
// themselves, so a refused file leaves nothing to free by hand.
struct SubModelData {
    char name[M3D_FILE_NAME];
    std::vector<Vertex> vertices;
    std::vector<SlotData> slots;
    DWORD deformable = 0;
    std::vector<D3DMATRIX> matrices;
    std::vector<Vertex> frameVertices;  // frames x vertices
    std::vector<D3DVECTOR> pick;
    float box[24];
};

struct ModelData {
    DWORD frames = 0;
    float box[24];
    std::vector<SubModelData> parts;
    std::string error;
};

// what is a format with a single %lu, which takes index: "sub-model %lu name" with 3 gives
// "sub-model 3 name". Texts past 95 characters are cut.
std::string Field(const char* what, DWORD index) {
    char text[96];
    std::snprintf(text, sizeof text, what, static_cast<unsigned long>(index));
    return text;
}

bool Magic(FileReader& r, const char* magic) {
    const BYTE* p = r.Take(8, "magic");
    if (p && std::memcmp(p, magic, 8) != 0) r.Fail("magic");
    if (r.Ok() && r.U32("version") != 1) r.Fail("version");
    return r.Ok();
}

// Reads the fields strictly in file order, since the reader only moves forward. A break leaves the
// sub-model loop after a failure, and the common end copies the reader's error, which is empty on
// success.
bool ParseModel(const BYTE* data, std::size_t size, ModelData* out) {
    FileReader r(data, size);
    if (!Magic(r, "M3DMODEL")) {
        out->error = r.Error();
        return false;
    }
    out->parts.resize(r.Count("sub-model count", 1, M3D_MAX_SUBMODELS));
    out->frames = r.Count("frame count", 1, M3D_MAX_FRAMES);
    r.Floats(out->box, 24, "animation box");
    for (DWORD s = 0; s < out->parts.size() && r.Ok(); ++s) {
        SubModelData& part = out->parts[s];
        r.Name(part.name, Field("sub-model %lu name", s));
        const DWORD v = r.Count(Field("sub-model %lu vertex count", s), 1, M3D_MAX_VERTICES);
        if (!r.Ok()) break;
        // Every count is checked against the bytes left before anything is sized by it.
        if (std::size_t(v) * 36 > size - r.Offset()) r.Fail(Field("sub-model %lu vertices (the file ends)", s));
        if (!r.Ok()) break;
        // The bytes for v vertices are known to be there by now, so a short file with a large
        // count is refused before this memory is taken.
        part.vertices.resize(v);
        ReadVertices(r, part.vertices.data(), v, Field("sub-model %lu vertices", s));
        part.slots.resize(r.Count(Field("sub-model %lu slot count", s), 0, _M3D_MATERIAL_PER_MODEL_));
        for (DWORD t = 0; t < part.slots.size() && r.Ok(); ++t) {
            SlotData& slot = part.slots[t];
            r.Name(slot.picture, Field("sub-model %lu slot picture", s));
            slot.key = r.U32(Field("sub-model %lu slot colour key", s));
            slot.mips = r.Count(Field("sub-model %lu slot mip levels", s), 0, M3D_MAX_MIP_LEVELS);
            slot.faces = r.Count(Field("sub-model %lu face count", s), 0, M3D_MAX_FACES);
            const BYTE* p = r.Take(std::size_t(slot.faces) * 6, Field("sub-model %lu faces", s));
            // A slot without faces takes 0 bytes and still gets a pointer, so null means that the
            // reader has failed.
            if (!p) break;
            slot.indices.resize(std::size_t(slot.faces) * 3);
            for (std::size_t i = 0; i < slot.indices.size(); ++i) {
                // Low byte first; the shift binds tighter than the or. Bytes 2C 01 give 0x2C |
                // 0x100 = 300, which needs at least 301 vertices to pass the check below.
                slot.indices[i] = WORD(p[2 * i] | p[2 * i + 1] << 8);
                if (slot.indices[i] >= v) {
                    r.Fail(Field("sub-model %lu face index past the vertices", s));
                    // Leaves the index loop only; the slot loop then ends because Ok is false.
                    break;
                }
            }
        }
        part.deformable = r.Count(Field("sub-model %lu deformable flag", s), 0, 1);
        if (!r.Ok()) break;
        // A matrix is 16 floats, 64 bytes, so 100 frames need 6,400 bytes still unread.
        if (std::size_t(out->frames) * 64 > size - r.Offset()) r.Fail(Field("sub-model %lu frame matrices (the file ends)", s));
        if (!r.Ok()) break;
        part.matrices.resize(out->frames);
        for (DWORD f = 0; f < out->frames && r.Ok(); ++f) r.Floats(&part.matrices[f]._11, 16, Field("sub-model %lu frame matrix", s));
        if (part.deformable && r.Ok()) {
            // The frames lie one after another, v records each: frame f starts at record f * v.
            // With 10 frames of 100 vertices n is 1,000, and 36,000 bytes must be left.
            const std::size_t n = std::size_t(out->frames) * v;
            if (n * 36 > size - r.Offset()) r.Fail(Field("sub-model %lu frame vertices (the file ends)", s));
            if (!r.Ok()) break;
            part.frameVertices.resize(n);
            ReadVertices(r, part.frameVertices.data(), DWORD(n), Field("sub-model %lu frame vertices", s));
            // Needs no check of its own against the bytes left: v is at most 65,535, which keeps
            // this at 786,420 bytes.
            part.pick.resize(v);
            for (DWORD i = 0; i < v && r.Ok(); ++i) r.Floats(&part.pick[i].x, 3, Field("sub-model %lu pick positions", s));
        }
        r.Floats(part.box, 24, Field("sub-model %lu box", s));
    }
    // The image must be used up exactly, so a wrong count that happens to parse is still caught
    // when it leaves bytes over.
    if (r.Ok() && !r.AtEnd()) r.Fail("end of file (bytes after the last sub-model)");
    out->error = r.Error();
    return r.Ok();
}

struct SystemData {
    char name[M3D_FILE_NAME];
    char texture[M3D_FILE_NAME];
    DWORD key, columns, cells;
    float cellSize;
    DWORD fade;
    float halfWidth, halfHeight;
    D3DMATRIX place;
    DWORD capacity;
    std::vector<DWORD> counts;           // per frame
    // Offsets into the image given to ParseParticle, not copies; they mean something only while
    // those bytes are kept.
    std::vector<std::size_t> offsets;    // per frame: where its positions start in data
};

struct ParticleData {
    DWORD frames = 0, alpha = 1, textured = 1, kind = 0;
    std::vector<SystemData> systems;
    std::string error;
};

bool ParseParticle(const BYTE* data, std::size_t size, ParticleData* out) {
    FileReader r(data, size);
    // When the magic or version fails, systems stays empty, the loop below is skipped and the
    // error is handed out at the common end.
    if (Magic(r, "M3DPARTS")) {
        out->systems.resize(r.Count("system count", 1, M3D_MAX_SYSTEMS));
        out->frames = r.Count("frame count", 1, M3D_MAX_FRAMES);
        out->alpha = r.Count("alpha flag", 0, 1);
        out->textured = r.Count("texture-cell flag", 0, 1);
        out->kind = r.U32("kind");
    }
    for (DWORD i = 0; i < out->systems.size() && r.Ok(); ++i) {
        SystemData& s = out->systems[i];
        r.Name(s.name, Field("system %lu name", i));
        r.Name(s.texture, Field("system %lu texture", i));
        s.key = r.U32(Field("system %lu colour key", i));
        s.columns = r.Count(Field("system %lu cell columns", i), 1, 256);
        s.cells = r.Count(Field("system %lu cells", i), 1, 65536);
        s.cellSize = r.Float(Field("system %lu cell size", i));
        s.fade = r.Count(Field("system %lu fade flag", i), 0, 1);
        s.halfWidth = r.Float(Field("system %lu half width", i));
        s.halfHeight = r.Float(Field("system %lu half height", i));
        r.Floats(&s.place._11, 16, Field("system %lu placement", i));
        s.capacity = r.Count(Field("system %lu capacity", i), 1, M3D_MAX_PARTICLES);
        if (!r.Ok()) break;
        // A frame takes at least the 4 bytes of its particle count, so this bounds both tables
        // before they are sized.
        if (std::size_t(out->frames) * 4 > size - r.Offset()) r.Fail(Field("system %lu frames (the file ends)", i));
        if (!r.Ok()) break;
        s.counts.resize(out->frames);
        s.offsets.resize(out->frames);
        for (DWORD f = 0; f < out->frames && r.Ok(); ++f) {
            s.counts[f] = r.U32(Field("system %lu particle count", i));
            if (r.Ok() && s.counts[f] > s.capacity) r.Fail(Field("system %lu frame over capacity", i));
            // Taken after the count has been read, so it points at the first position of the
            // frame.
            s.offsets[f] = r.Offset();
            float value;
            // Four floats a particle, three of position and one of fade. They are read only to
            // prove that they are present and finite; M3D_LoadParticle fetches them again from the
            // offset. A frame of 2 particles walks 8 floats, 32 bytes.
            for (DWORD k = 0; k < s.counts[f] * 4 && r.Ok(); ++k) value = r.Float(Field("system %lu positions and fades", i));
            (void)value;
        }
    }
    if (r.Ok() && !r.AtEnd()) r.Fail("end of file (bytes after the last system)");
    out->error = r.Error();
    return r.Ok();
}

// Checks nothing, so p must lie in a range that ParseParticle has already walked. The copy avoids
// any demand on the alignment of p.
float FloatAt(const BYTE* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// The name comes from a scene file and the field may carry a name read from the model:
// either, damaged, shows escaped.
void Refuse(const char* name, const std::string& field) {
    char shownName[260], shownField[260];
    StrPrintable(shownName, sizeof shownName, name);
    StrPrintable(shownField, sizeof shownField, field.c_str());
    // Has room for both buffers when full: 259 + 3 + 259 characters and the terminator make 522.
    char text[600];
    std::snprintf(text, sizeof text, "%s : %s", shownName, shownField);
    DEBUG_Error(DD_GetMainWindow(), 0, "M3D_Load : 文件错误 - ", text);
}

// Adds the file to out in pieces of up to 64 KB. An empty file returns true with no bytes, and the
// parser then refuses it at the magic.
bool ReadWhole(const char* name, std::vector<BYTE>& out) {
    FILE* fp = plat::OpenFile(name, "rb");
    if (fp == nullptr) return false;
    BYTE buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, fp)) > 0) out.insert(out.end(), buffer, buffer + n);
    std::fclose(fp);
    return true;
}

// Zeroed memory for n elements, to be freed with MEM_FREE. For n = 0 it still asks for one
// element, so a null result means a failed allocation and not an empty array, such as a frame
// without particles.
template <typename T>
T* NewArray(std::size_t n) {
    auto* p = static_cast<T*>(MEM_ALLOC(DWORD(sizeof(T) * (n > 0 ? n : 1))));
    if (p) std::memset(static_cast<void*>(p), 0, sizeof(T) * (n > 0 ? n : 1));
    return p;
}

// Corner i takes floats 3i to 3i + 2, so corner 2 takes 6, 7 and 8. The caller owns the result.
D3DVECTOR* Box(const float* corners) {
    auto* box = NewArray<D3DVECTOR>(8);
    if (box)
        for (int i = 0; i < 8; ++i) box[i] = {{corners[3 * i]}, {corners[3 * i + 1]}, {corners[3 * i + 2]}};
    return box;
}

bool FillBuffer(LPDIRECT3DVERTEXBUFFER7 buffer, const Vertex* v, DWORD n) {
    // Build ignores what the buffer-making calls return; a buffer they failed to make is caught
    // here as null.
    if (buffer == nullptr) return false;
    void* data = nullptr;
    if (buffer->Lock(DDLOCK_WAIT, &data, nullptr) != D3D_OK || data == nullptr) return false;
    std::memcpy(data, v, sizeof(Vertex) * n);
    buffer->Unlock();
    return true;
}

// Builds the model and animation; false (field named) when the device or a texture fails.
bool Build(const char* name, const ModelData& d, CM3DModel* model, CM3DAnimation* anim, std::string* field) {
    const int n = int(d.parts.size());
    // The comma stores the reason and then returns false. A failure part way leaves what was made
    // in the two objects, and M3D_LoadModel releases it.
    if (!model->Create(n) || !anim->Create(n)) return *field = "memory", false;
    std::snprintf(model->m_szName, sizeof model->m_szName, "%s", name);
    std::snprintf(anim->m_szName, sizeof anim->m_szName, "%s", name);
    // Must be set before any frame buffer is made: CreateFrameVertexBuffer refuses frames at or
    // past it, and Release walks this many entries.
    anim->m_dwFrameNum = d.frames;
    anim->m_lpBoundingBox = Box(d.box);
    for (int s = 0; s < n; ++s) {
        const SubModelData& p = d.parts[s];
        ModelInfo& info = model->m_lpModelInfo[s];
        std::memcpy(info.szName, p.name, M3D_FILE_NAME);
        const DWORD v = DWORD(p.vertices.size());
        model->CreateVertexBuffer(s, v, M3D_FVF_MODEL);
        if (!FillBuffer(info.lpD3DPVertexBufferCurrent, p.vertices.data(), v)) return *field = Field("sub-model %lu vertex buffer", DWORD(s)), false;
        info.lpPosition = NewArray<D3DVECTOR>(v);
        for (DWORD i = 0; info.lpPosition && i < v; ++i) info.lpPosition[i] = {{p.vertices[i].x}, {p.vertices[i].y}, {p.vertices[i].z}};
        info.dwTextureNum = DWORD(p.slots.size());
        for (DWORD t = 0; t < p.slots.size(); ++t) {
            const SlotData& slot = p.slots[t];
            if (!model->CreateFace(s, int(t), slot.faces)) return *field = "memory", false;
            if (!slot.indices.empty()) std::memcpy(info.lpFace[t], slot.indices.data(), slot.indices.size() * 2);
            // A slot without a picture keeps its faces and a null texture.
            if (slot.picture[0] == 0) continue;
            CDDSurface* surface = nullptr;
            // The file marks "no colour key" with 0xFFFFFFFF, passed on as CLR_INVALID; other
            // values go through unchanged.
            if (!MD_CreateSurfaceFromPCX(&surface, slot.picture, 1, 1, int(slot.mips), slot.key == 0xFFFFFFFF ? CLR_INVALID : slot.key)) {
                return *field = Field("sub-model %lu slot picture ", DWORD(s)) + slot.picture, false;
            }
            info.lpTexture[t] = surface;
        }
        AnimationInfo& a = anim->m_lpAnimationInfo[s];
        a.lpFrameMatrix = NewArray<D3DMATRIX>(d.frames);
        if (a.lpFrameMatrix) std::memcpy(static_cast<void*>(a.lpFrameMatrix), p.matrices.data(), sizeof(D3DMATRIX) * d.frames);
        a.lpBoundingBox = Box(p.box);
        if (p.deformable) {
            a.bDeformable = 1;
            a.lpDeformableVertex = NewArray<LPDIRECT3DVERTEXBUFFER7>(d.frames);
            a.lpDeformablePosition = NewArray<D3DVECTOR>(v);
            // Checked at once, because the copy and the frame loop below write through both
            // pointers.
            if (!a.lpDeformableVertex || !a.lpDeformablePosition) return *field = "memory", false;
            std::memcpy(static_cast<void*>(a.lpDeformablePosition), p.pick.data(), sizeof(D3DVECTOR) * v);
            for (DWORD f = 0; f < d.frames; ++f) {
                anim->CreateFrameVertexBuffer(s, f, v);
                // Frame f starts f * v records in: with v = 100, frame 3 starts at record 300.
                if (!FillBuffer(a.lpDeformableVertex[f], &p.frameVertices[std::size_t(f) * v], v))
                    return *field = Field("sub-model %lu frame vertex buffer", DWORD(s)), false;
            }
        }
        // Gathers the allocations not checked where they were made; the copies above skip a null
        // pointer.
        if (!a.lpFrameMatrix || !a.lpBoundingBox || !info.lpPosition) return *field = "memory", false;
    }
    return true;
}

// First entry with exactly this name, letter case included. The registry may have holes, so empty
// slots are passed over, and seen ends the search once all live entries were met: with entries in
// slots 0 and 5 it stops after slot 5.
template <typename T, DWORD N>
T* FindShared(CContainer<T*, N>& registry, const char* name) {
    DWORD seen = 0;
    for (DWORD i = 0; i < N && seen < registry.GetCount(); ++i) {
        T** entry = registry.GetPtr(i);
        if (entry == nullptr) continue;
        ++seen;
        if (std::strcmp((*entry)->m_szName, name) == 0) return *entry;
    }
    return nullptr;
}

}  // namespace

// Runs the same parser as M3D_LoadModel and drops the result. error may be null, is left alone on
// success, and is cut to errorSize with its terminator.
BOOL M3D_CheckModelFile(const BYTE* data, std::size_t size, char* error, int errorSize) {
    ModelData d;
    const bool ok = ParseModel(data, size, &d);
    if (!ok && error && errorSize > 0) std::snprintf(error, std::size_t(errorSize), "%s", d.error.c_str());
    return ok;
}

BOOL M3D_CheckParticleFile(const BYTE* data, std::size_t size, char* error, int errorSize) {
    ParticleData d;
    const bool ok = ParseParticle(data, size, &d);
    if (!ok && error && errorSize > 0) std::snprintf(error, std::size_t(errorSize), "%s", d.error.c_str());
    return ok;
}

BOOL M3D_LoadModel(const char* name, CM3DModel** lpModel, CM3DAnimation** lpAnimation) {
    *lpModel = nullptr;
    *lpAnimation = nullptr;
    // Names of 256 characters or more are refused without a box.
    if (name == nullptr || std::strlen(name) >= 256) return 0;
    CM3DModel* shared = FindShared(g_M3D_ModelRegistry, name);
    CM3DAnimation* sharedAnim = FindShared(g_M3D_AnimationRegistry, name);
    // The pair is shared only when both halves are registered; otherwise the file is read again
    // and a new pair made.
    if (shared && sharedAnim) {
        ++shared->m_dwRefCount;
        ++sharedAnim->m_dwRefCount;
        *lpModel = shared;
        *lpAnimation = sharedAnim;
        return 1;
    }
    std::vector<BYTE> bytes;
    if (!ReadWhole(name, bytes)) {
        Refuse(name, "the file cannot be opened");
        return 0;
    }
    ModelData d;
    if (!ParseModel(bytes.data(), bytes.size(), &d)) {
        Refuse(name, d.error);
        return 0;
    }
    auto* model = ZE_NEW CM3DModel;
    auto* anim = ZE_NEW CM3DAnimation;
    std::string field;
    const bool listed = g_M3D_ModelList.Add(model) >= 0 && g_M3D_AnimationList.Add(anim) >= 0;
    // The order matters: the lists first, then the contents, and the registries last, where other
    // loads can find the objects. The first failing step skips the rest.
    if (!listed || !Build(name, d, model, anim, &field) || g_M3D_ModelRegistry.Add(model) < 0 ||
        g_M3D_AnimationRegistry.Add(anim) < 0) {
        Refuse(name, listed ? (field.empty() ? "the registry is full" : field) : "the model list is full");
        // Undoes everything whichever step failed, so Remove is also called for objects that were
        // not added. The objects leave the containers before they are deleted, so no container
        // keeps a dangling pointer.
        g_M3D_ModelRegistry.Remove(model);
        g_M3D_AnimationRegistry.Remove(anim);
        g_M3D_ModelList.Remove(model);
        g_M3D_AnimationList.Remove(anim);
        model->Release();
        anim->Release();
        delete model;
        delete anim;
        return 0;
    }
    model->m_dwRefCount = 1;
    anim->m_dwRefCount = 1;
    *lpModel = model;
    *lpAnimation = anim;
    return 1;
}

CM3DParticle* M3D_LoadParticle(const char* name) {
    if (name == nullptr || std::strlen(name) >= 256) return nullptr;
    if (CM3DParticle* shared = FindShared(g_M3D_ParticleRegistry, name)) {
        // An object of another kind is not shared, even under the same name; the file is read into
        // a new one.
        if (shared->m_dwKind == 0) {
            ++shared->m_dwRefCount;
            return shared;
        }
    }
    std::vector<BYTE> bytes;
    if (!ReadWhole(name, bytes)) {
        Refuse(name, "the file cannot be opened");
        return nullptr;
    }
    ParticleData d;
    if (!ParseParticle(bytes.data(), bytes.size(), &d)) {
        Refuse(name, d.error);
        return nullptr;
    }
    auto* object = ZE_NEW CM3DParticle;
    std::string field;
    bool ok = object->Create(DWORD(d.systems.size())) != 0;
    std::snprintf(object->m_szName, sizeof object->m_szName, "%s", name);
    object->m_dwFrameNum = d.frames;
    object->m_bAlpha = BOOL(d.alpha);
    object->m_bTextured = BOOL(d.textured);
    object->m_dwKind = d.kind;
    for (DWORD i = 0; ok && i < d.systems.size(); ++i) {
        const SystemData& s = d.systems[i];
        ParticleInfo& info = object->m_lpParticleInfo[i];
        std::memcpy(info.szName, s.name, M3D_FILE_NAME);
        info.dwCellColumns = s.columns;
        info.dwCellNum = s.cells;
        info.fCellSize = s.cellSize;
        info.bFade = BOOL(s.fade);
        ParticlePlacement& place = object->m_lpPlacement[i];
        place.matPlace = s.place;
        place.fHalfWidth = s.halfWidth;
        place.fHalfHeight = s.halfHeight;
        // From here ok carries the first failure through the allocations and loops, so no step
        // writes through a pointer that was not obtained.
        ok = object->CreateParticle(int(i), s.capacity) != 0;
        info.lpFrameInfo = ok ? NewArray<ParticleFrameInfo>(d.frames) : nullptr;
        ok = ok && info.lpFrameInfo != nullptr;
        for (DWORD f = 0; ok && f < d.frames; ++f) {
            ParticleFrameInfo& fi = info.lpFrameInfo[f];
            const DWORD n = s.counts[f];
            fi.dwParticleNum = n;
            fi.lpPosition = NewArray<D3DVECTOR>(n);
            fi.lpFade = NewArray<float>(n);
            ok = fi.lpPosition && fi.lpFade;
            // The frame holds all n positions and then all n fades. With n = 3 the positions take
            // bytes 0 to 35 and the fades 36 to 47.
            const BYTE* p = bytes.data() + s.offsets[f];
            for (DWORD k = 0; ok && k < n; ++k)
                fi.lpPosition[k] = {{FloatAt(p + 12 * k)}, {FloatAt(p + 12 * k + 4)}, {FloatAt(p + 12 * k + 8)}};
            for (DWORD k = 0; ok && k < n; ++k) fi.lpFade[k] = FloatAt(p + 12 * n + 4 * k);
        }
        // Set before the texture step, which names its own failure.
        if (!ok) field = "memory";
        if (ok && s.texture[0] != 0) {
            CDDSurface* surface = nullptr;
            ok = MD_CreateSurfaceFromPCX(&surface, s.texture, 1, 1, 0, s.key == 0xFFFFFFFF ? CLR_INVALID : s.key) != 0;
            if (ok) info.lpTexture = surface;
            else field = Field("system %lu texture ", i) + s.texture;
        }
    }
    if (ok && g_M3D_ParticleRegistry.Add(object) < 0) {
        ok = false;
        field = "the registry is full";
    }
    if (!ok) {
        Refuse(name, field);
        delete object;
        return nullptr;
    }
    object->m_dwRefCount = 1;
    return object;
}
