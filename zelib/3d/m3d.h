// The shared resources of the 3D engine: global pointer registries of models, animations,
// particle objects and lights, and the fixed up direction of every camera. The registries
// are ready before any static constructor runs; none of them owns what it points to
// (M3D_ReleaseAll deletes what the model and animation lists hold).
#pragma once

#include "platform/d3d.h"
#include "tools/zestruct.h"

class CM3DModel;
class CM3DAnimation;
class CM3DParticle;
class CM3DLight;

#define M3D_MAX_REGISTRY 256
// One slot per light of every light set; the slot number is the light's device light index.
#define M3D_MAX_LIGHT 128

extern CContainer<CM3DModel*, M3D_MAX_REGISTRY> g_M3D_ModelRegistry;
extern CContainer<CM3DAnimation*, M3D_MAX_REGISTRY> g_M3D_AnimationRegistry;
extern CContainer<CM3DModel*, M3D_MAX_REGISTRY> g_M3D_SpareModelList;
extern CContainer<CM3DAnimation*, M3D_MAX_REGISTRY> g_M3D_SpareAnimationList;
extern CContainer<CM3DModel*, M3D_MAX_REGISTRY> g_M3D_ModelList;
extern CContainer<CM3DAnimation*, M3D_MAX_REGISTRY> g_M3D_AnimationList;
extern CContainer<CM3DParticle*, M3D_MAX_REGISTRY> g_M3D_ParticleRegistry;
extern CContainer<CM3DLight*, M3D_MAX_LIGHT> g_M3D_LightRegistry;

// (0, 0, -1): the ground is z = 0 and the sky lies towards negative z.
extern const D3DVECTOR g_M3D_vUp;
