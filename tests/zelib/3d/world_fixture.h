// 3D mode on the headless host with models made in code: flat square sub-models with their
// own textures, animations of identity frames, and key files written beside them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "3d/d3dtexture.h"
#include "3d/m3d.h"
#include "3d/m3dmodel.h"
#include "3d/m3dobject.h"
#include "draw/ddsurface.h"
#include "graph3d_fixture.h"
#include "lib/ini_writer.h"
#include "lib/pcx_writer.h"

namespace world {

// One vertex of a model: position, normal, diffuse colour, one texture pair (36 bytes).
struct ModelVertex {
    float x, y, z, nx, ny, nz;
    DWORD diffuse;
    float u, v;
};
static_assert(sizeof(ModelVertex) == 36);

// A sub-model: a square of side 2 around its centre, facing -z (towards the sky), with one
// face table of two triangles per texture slot (every slot draws the same square).
struct Part {
    std::string name;
    float cx = 0, cy = 0, cz = 0;
    std::vector<std::string> textures;  // slot pictures; "" is a slot without a surface
    DWORD key = CLR_INVALID;
};

class WorldTest : public graph3d::Graph3DTest {
protected:
    void SetUp() override {
        Graph3DTest::SetUp();
        Start();
        plat::FlushPathCache();
    }

    void TearDown() override {
        for (CM3DObject* o : m_objects) delete o;
        m_objects.clear();
        M3D_ReleaseAll();
        Graph3DTest::TearDown();
    }

    // A 16 x 16 picture of one colour.
    static void WritePicture(const std::string& name, kt::Rgb colour) {
        ASSERT_TRUE(kt::WritePcx(name.c_str(), kt::Picture(16, 16, colour), true));
        plat::FlushPathCache();
    }

    static CDDSurface* Texture(const std::string& name, DWORD key = CLR_INVALID) {
        CDDSurface* surface = nullptr;
        EXPECT_EQ(MD_CreateSurfaceFromPCX(&surface, name.c_str(), 1, 1, 0, key), 1) << Boxes();
        return surface;
    }

    // A model and its animation (frames of identity matrices), entered in the lists that
    // M3D_ReleaseAll empties.
    CM3DModel* Model(const std::vector<Part>& parts, DWORD frames = 1, CM3DAnimation** animation = nullptr) {
        auto* model = ZE_NEW CM3DModel;
        g_M3D_ModelList.Add(model);
        model->Create(int(parts.size()));
        for (size_t s = 0; s < parts.size(); ++s) {
            const Part& p = parts[s];
            ModelInfo& info = model->m_lpModelInfo[s];
            std::strcpy(info.szName, p.name.c_str());
            model->CreateVertexBuffer(int(s), 4, M3D_FVF_MODEL);
            const float xs[4] = {-1, 1, -1, 1}, ys[4] = {-1, -1, 1, 1};
            void* data = nullptr;
            EXPECT_EQ(info.lpD3DPVertexBufferCurrent->Lock(0, &data, nullptr), D3D_OK);
            auto* v = static_cast<ModelVertex*>(data);
            info.lpPosition = static_cast<D3DVECTOR*>(MEM_ALLOC(sizeof(D3DVECTOR) * 4));
            for (int i = 0; i < 4; ++i) {
                v[i] = {p.cx + xs[i], p.cy + ys[i], p.cz, 0, 0, -1, 0xFFFFFFFF, (xs[i] + 1) / 2, (ys[i] + 1) / 2};
                info.lpPosition[i] = {{v[i].x}, {v[i].y}, {v[i].z}};
            }
            info.lpD3DPVertexBufferCurrent->Unlock();
            info.dwTextureNum = DWORD(p.textures.size() > 0 ? p.textures.size() : 1);
            for (DWORD t = 0; t < info.dwTextureNum; ++t) {
                model->CreateFace(int(s), int(t), 2);
                const WORD faces[6] = {0, 1, 2, 2, 1, 3};  // counter-clockwise seen from -z
                std::memcpy(info.lpFace[t], faces, sizeof faces);
                if (t < p.textures.size() && !p.textures[t].empty()) info.lpTexture[t] = Texture(p.textures[t], p.key);
            }
        }
        auto* anim = ZE_NEW CM3DAnimation;
        g_M3D_AnimationList.Add(anim);
        anim->Create(int(parts.size()));
        anim->m_dwFrameNum = frames;
        for (size_t s = 0; s < parts.size(); ++s) {
            auto* m = static_cast<D3DXMATRIX*>(MEM_ALLOC(sizeof(D3DMATRIX) * frames));
            for (DWORD f = 0; f < frames; ++f) {
                std::memset(static_cast<void*>(&m[f]), 0, sizeof(D3DMATRIX));
                D3DXMatrixIdentity(&m[f]);
            }
            anim->m_lpAnimationInfo[s].lpFrameMatrix = m;
        }
        if (animation != nullptr) *animation = anim;
        return model;
    }

    CM3DObject* Object() {
        m_objects.push_back(ZE_NEW CM3DObject);
        return m_objects.back();
    }

    std::vector<CM3DObject*> m_objects;
};

}  // namespace world
