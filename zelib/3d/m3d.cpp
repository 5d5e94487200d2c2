#include "3d/m3d.h"

// Constant-initialised: nothing to build in order, nothing to destroy, and usable from any
// static constructor. The two spare lists are kept although nothing fills them.
CContainer<CM3DModel*, M3D_MAX_REGISTRY> g_M3D_ModelRegistry;
CContainer<CM3DAnimation*, M3D_MAX_REGISTRY> g_M3D_AnimationRegistry;
CContainer<CM3DModel*, M3D_MAX_REGISTRY> g_M3D_SpareModelList;
CContainer<CM3DAnimation*, M3D_MAX_REGISTRY> g_M3D_SpareAnimationList;
CContainer<CM3DModel*, M3D_MAX_REGISTRY> g_M3D_ModelList;
CContainer<CM3DAnimation*, M3D_MAX_REGISTRY> g_M3D_AnimationList;
CContainer<CM3DParticle*, M3D_MAX_REGISTRY> g_M3D_ParticleRegistry;
CContainer<CM3DLight*, M3D_MAX_LIGHT> g_M3D_LightRegistry;

const D3DVECTOR g_M3D_vUp = {{0.f}, {0.f}, {-1.f}};
