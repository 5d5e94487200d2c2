// The multimedia stream: a movie's pictures handed out one Update at a time into a
// DirectDraw surface, its sound played through the mixer by the clock.
//
// The media streams and samples are parts of the stream object: their references count
// on the stream, so a sample keeps the whole movie alive and nothing forms a cycle.
#include <algorithm>
#include <cstring>
#include <memory>

#include "dshow_internal.h"
#include "playback.h"

namespace plat::dshow {

namespace {

// Plays a movie whose pictures the caller pulls into DirectDraw surfaces. The calls follow an
// order: Initialize, AddMediaStream for video and sound, then OpenFile, which uses what was added
// to choose the pixel layout and whether sound plays, then CreateSample and SetState. From then on
// StreamSample::Update goes through UpdateSample, which takes the next due frame from the playback
// and copies it, converting it where the surface has the other 16-bit layout or 32 bits.
// MediaStream and StreamSample keep little of their own and pass the work to the MultiMediaStream,
// which owns the playback.
class MultiMediaStream;

// One media stream of the movie (primary video or primary audio).
class MediaStream final : public IDirectDrawMediaStream {
public:
    MediaStream(MultiMediaStream* owner, const MSPID& purpose) : m_owner(owner), m_purpose(purpose) {}
    bool IsVideo() const { return IsEqualGUID(m_purpose, MSPID_PrimaryVideo); }

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetMultiMediaStream(IMultiMediaStream** stream) override;
    HRESULT CreateSample(LPDIRECTDRAWSURFACE7 surface, const RECT* rect, DWORD flags,
                         IDirectDrawStreamSample** sample) override;

private:
    // Not counted: the owner holds this object in m_streams, so a reference back would keep both
    // alive forever.
    MultiMediaStream* m_owner;
    MSPID m_purpose;
};

// Unlike a MediaStream, a sample has its own count and is deleted by itself; it holds one
// reference on the movie for its whole life.
class StreamSample final : public SingleInterface<IDirectDrawStreamSample, IID_IDirectDrawStreamSample> {
public:
    StreamSample(MultiMediaStream* owner, LPDIRECTDRAWSURFACE7 surface, const RECT& rect);
    ~StreamSample();

    HRESULT Update(DWORD flags, HANDLE event, PAPCFUNC apc, DWORD_PTR apcData) override;
    // Either argument may be null when the caller wants only the other. The surface is handed out
    // with a reference the caller must release.
    HRESULT GetSurface(LPDIRECTDRAWSURFACE7* surface, LPRECT clip) override {
        if (surface) {
            *surface = m_surface;
            m_surface->AddRef();
        }
        if (clip) *clip = m_rect;
        return S_OK;
    }

private:
    MultiMediaStream* m_owner;
    LPDIRECTDRAWSURFACE7 m_surface;
    RECT m_rect;
};

class MultiMediaStream final : public SingleInterface<IAMMultiMediaStream, IID_IAMMultiMediaStream> {
public:
    // Reached only when no media stream or sample reference is left, since those count here too.
    ~MultiMediaStream() {
        m_playback.Close();
        if (m_ddraw) m_ddraw->Release();
    }

    HRESULT GetMediaStream(REFMSPID purpose, IMediaStream** stream) override {
        if (!stream) return E_POINTER;
        *stream = nullptr;
        MediaStream* s = Find(purpose);
        if (!s) return MS_E_NOSTREAM;
        *stream = s;
        s->AddRef();
        return S_OK;
    }

    // Any state but STREAMSTATE_RUN stops the movie. The position is kept, so a later run goes on
    // from where it stopped.
    HRESULT SetState(STREAM_STATE state) override {
        if (!m_opened) return MS_E_NOTINIT;
        if (state == STREAMSTATE_RUN) m_playback.Run();
        else m_playback.Stop();
        return S_OK;
    }
    HRESULT GetState(STREAM_STATE* state) override {
        if (!state) return E_POINTER;
        *state = m_playback.GetState() == Playback::State::Running ? STREAMSTATE_RUN : STREAMSTATE_STOP;
        return S_OK;
    }

    HRESULT Initialize(STREAM_TYPE type, DWORD, IGraphBuilder* graph) override {
        if (m_initialized) return MS_E_BUSY;
        if (type != STREAMTYPE_READ || graph) return E_NOTIMPL;
        m_initialized = true;
        return S_OK;
    }

    // Must come after Initialize and before OpenFile, which reads m_ddraw and m_playSound. Each
    // purpose can be added once. Without an audio stream m_playSound stays false and the movie is
    // silent.
    HRESULT AddMediaStream(IUnknown* object, const MSPID* purpose, DWORD flags, IMediaStream** newStream) override {
        if (newStream) *newStream = nullptr;
        if (!m_initialized) return MS_E_NOTINIT;
        if (m_opened) return MS_E_SOURCEALREADYDEFINED;
        if (!purpose) return E_POINTER;
        bool video = IsEqualGUID(*purpose, MSPID_PrimaryVideo);
        if (!video && !IsEqualGUID(*purpose, MSPID_PrimaryAudio)) return MS_E_PURPOSEID;
        if (Find(*purpose)) return MS_E_PURPOSEID;
        if (video && object) {
            LPDIRECTDRAW7 dd = nullptr;
            if (FAILED(object->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&dd))) || !dd)
                return MS_E_INCOMPATIBLE;
            // QueryInterface has already added the reference that the destructor releases.
            m_ddraw = dd;
        } else if (!video) {
            if (object) return E_NOTIMPL;  // only the default renderer plays sound
            m_playSound = (flags & AMMSF_ADDDEFAULTRENDERER) != 0;
        }
        m_streams.push_back(std::make_unique<MediaStream>(this, *purpose));
        if (newStream) {
            *newStream = m_streams.back().get();
            // The new stream's references are the movie's own, so handing it out counts here.
            AddRef();
        }
        return S_OK;
    }

    HRESULT OpenFile(LPCWSTR file, DWORD) override {
        if (!m_initialized) return MS_E_NOTINIT;
        if (m_opened) return MS_E_SOURCEALREADYDEFINED;
        if (!file) return E_POINTER;
        std::string path;
        if (!HostPathOf(file, &path)) return VFW_E_NOT_FOUND;
        // Pictures::Taken leaves the frames queued until an Update takes them, where the filter
        // graph has the clock move them on. On failure m_opened stays false, so another file may
        // be tried.
        if (!m_playback.Open(path, DisplayLayout(), Playback::Pictures::Taken, m_playSound, nullptr))
            return VFW_E_UNSUPPORTED_STREAM;
        m_opened = true;
        return S_OK;
    }

    // ------------------------------------------------------------ for the parts
    HRESULT CreateSample(LPDIRECTDRAWSURFACE7 surface, IDirectDrawStreamSample** sample) {
        if (!sample) return E_POINTER;
        *sample = nullptr;
        if (!m_opened) return MS_E_NOTINIT;
        // At least 1 by 1, so a size of 0 still gives a surface that can be created.
        const LONG w = std::max(1, m_playback.Width()), h = std::max(1, m_playback.Height());
        if (surface) {
            DDSURFACEDESC2 desc{};
            desc.dwSize = sizeof(desc);
            if (FAILED(surface->GetSurfaceDesc(&desc))) return MS_E_INCOMPATIBLE;
            // A larger surface is fine: a 320x240 movie fits one of 640x480 and fills its top left
            // corner, but a width of 319 is refused.
            if (LONG(desc.dwWidth) < w || LONG(desc.dwHeight) < h) return MS_E_INCOMPATIBLE;
            // Balances the Release at the end, which a surface created below needs for the
            // reference it was born with.
            surface->AddRef();
        } else {
            // A DirectDraw object is there only if one was passed with the video stream; without
            // it the caller must bring a surface.
            if (!m_ddraw) return MS_E_SAMPLEALLOC;
            DDSURFACEDESC2 desc{};
            desc.dwSize = sizeof(desc);
            desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
            desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
            desc.dwWidth = DWORD(w);
            desc.dwHeight = DWORD(h);
            if (FAILED(m_ddraw->CreateSurface(&desc, &surface, nullptr)) || !surface) return MS_E_SAMPLEALLOC;
        }
        *sample = new StreamSample(this, surface, RECT{0, 0, w, h});
        surface->Release();  // the sample holds its own reference
        return S_OK;
    }

    HRESULT UpdateSample(LPDIRECTDRAWSURFACE7 surface, const RECT& rect) {
        VideoFrame frame;
        // May block the caller until the next picture is due, for about 100 ms at most; after that
        // it gives NotYet. Pictures already overtaken by a later due one are skipped.
        switch (m_playback.TakeNextFrame(frame)) {
            case Playback::Next::NotRunning: return MS_E_NOTRUNNING;
            case Playback::Next::End: return MS_S_ENDOFSTREAM;
            case Playback::Next::NotYet: return S_OK;  // the sample keeps its picture
            case Playback::Next::Frame: break;
        }
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        HRESULT hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
        if (FAILED(hr)) return hr;
        // The smallest of frame, sample rectangle and locked surface, so the copy stays inside all
        // three.
        const int rows = std::min<int>(frame.height, std::min<LONG>(rect.bottom - rect.top, LONG(desc.dwHeight)));
        const int cols = std::min<int>(frame.width, std::min<LONG>(rect.right - rect.left, LONG(desc.dwWidth)));
        const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
        // The green mask tells the two 16-bit layouts apart: 0x07E0 has six bits of green, 0x03E0
        // five. When it matches the decoded layout, rows are copied as they are.
        const bool same16 = pf.dwRGBBitCount == 16 &&
                            pf.dwGBitMask == (m_layout == PixelLayout::Rgb565 ? 0x07E0u : 0x03E0u);
        auto* base = static_cast<std::uint8_t*>(desc.lpSurface);
        for (int y = 0; y < rows; ++y) {
            const std::uint16_t* src = frame.pixels.data() + std::size_t(y) * frame.width;
            // lPitch counts bytes and may exceed the visible row, so rows are stepped in bytes
            // before the cast to pixels.
            std::uint8_t* row = base + std::ptrdiff_t(rect.top + y) * desc.lPitch;
            if (same16) {
                std::memcpy(row + rect.left * 2, src, std::size_t(cols) * 2);
            } else if (pf.dwRGBBitCount == 32) {
                auto* dst = reinterpret_cast<std::uint32_t*>(row) + rect.left;
                for (int x = 0; x < cols; ++x) dst[x] = ToXrgb(src[x]);
            } else if (pf.dwRGBBitCount == 16) {
                // The other 16-bit layout than the one decoded: move the fields.
                auto* dst = reinterpret_cast<std::uint16_t*>(row) + rect.left;
                for (int x = 0; x < cols; ++x) {
                    // By way of 8-bit fields: full green 0x03E0 in 5-5-5 becomes 0x00F800, and
                    // shifted down by 5 gives 0x07C0, which is 62 of 63 in 5-6-5.
                    std::uint32_t c = ToXrgb(src[x]);
                    dst[x] = pf.dwGBitMask == 0x07E0u
                                 ? std::uint16_t((c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x1F))
                                 : std::uint16_t((c >> 9 & 0x7C00) | (c >> 6 & 0x03E0) | (c >> 3 & 0x1F));
                }
            }
        }
        surface->Unlock(nullptr);
        return S_OK;
    }

private:
    // Serves both as lookup and as the check against adding a purpose twice.
    MediaStream* Find(const MSPID& purpose) {
        for (auto& s : m_streams)
            if (IsEqualGUID(purpose, s->IsVideo() ? MSPID_PrimaryVideo : MSPID_PrimaryAudio)) return s.get();
        return nullptr;
    }

    // Pictures are decoded straight into the display's 16-bit layout when it has one.
    PixelLayout DisplayLayout() {
        // Kept in m_layout because UpdateSample and ToXrgb must read the frames in the layout they
        // were decoded to. Rgb565 also stands when there is no DirectDraw object or the display is
        // not 16-bit.
        m_layout = PixelLayout::Rgb565;
        if (m_ddraw) {
            DDSURFACEDESC2 desc{};
            desc.dwSize = sizeof(desc);
            if (SUCCEEDED(m_ddraw->GetDisplayMode(&desc)) && desc.ddpfPixelFormat.dwRGBBitCount == 16 &&
                desc.ddpfPixelFormat.dwGBitMask == 0x03E0)
                m_layout = PixelLayout::Rgb555;
        }
        return m_layout;
    }

    // Fields are shifted up and their low bits left 0, so 5-6-5 white 0xFFFF becomes 0xF8FCF8.
    std::uint32_t ToXrgb(std::uint16_t p) const {
        if (m_layout == PixelLayout::Rgb565)
            return std::uint32_t((p >> 11) << 3) << 16 | std::uint32_t(((p >> 5) & 63) << 2) << 8 |
                   std::uint32_t((p & 31) << 3);
        return std::uint32_t(((p >> 10) & 31) << 3) << 16 | std::uint32_t(((p >> 5) & 31) << 3) << 8 |
               std::uint32_t((p & 31) << 3);
    }

    bool m_initialized = false;
    bool m_opened = false;
    bool m_playSound = false;
    LPDIRECTDRAW7 m_ddraw = nullptr;
    PixelLayout m_layout = PixelLayout::Rgb565;
    // Held by pointer, so a stream already handed out keeps its address when the vector grows.
    std::vector<std::unique_ptr<MediaStream>> m_streams;
    Playback m_playback;
};

HRESULT MediaStream::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The audio stream answers only to IMediaStream, since it has no surfaces to give samples of.
    if (IsEqualGUID(iid, IID_IMediaStream)) *out = static_cast<IMediaStream*>(this);
    else if (IsVideo() && IsEqualGUID(iid, IID_IDirectDrawMediaStream)) *out = static_cast<IDirectDrawMediaStream*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}
ULONG MediaStream::AddRef() { return m_owner->AddRef(); }
// May delete the movie and this object with it, so no member may be touched after the call.
ULONG MediaStream::Release() { return m_owner->Release(); }
HRESULT MediaStream::GetMultiMediaStream(IMultiMediaStream** stream) {
    if (!stream) return E_POINTER;
    *stream = m_owner;
    m_owner->AddRef();
    return S_OK;
}
HRESULT MediaStream::CreateSample(LPDIRECTDRAWSURFACE7 surface, const RECT*, DWORD, IDirectDrawStreamSample** sample) {
    // The rectangle and flags are not used: a sample covers the whole picture from 0,0.
    if (!IsVideo()) return E_NOTIMPL;
    return m_owner->CreateSample(surface, sample);
}

StreamSample::StreamSample(MultiMediaStream* owner, LPDIRECTDRAWSURFACE7 surface, const RECT& rect)
    : m_owner(owner), m_surface(surface), m_rect(rect) {
    // Both references are the sample's own, whatever the caller does with its pointers afterwards.
    m_owner->AddRef();
    m_surface->AddRef();
}

StreamSample::~StreamSample() {
    // The surface goes first: releasing the owner may destroy the movie and with it the hold on
    // DirectDraw.
    m_surface->Release();
    m_owner->Release();
}

HRESULT StreamSample::Update(DWORD flags, HANDLE event, PAPCFUNC apc, DWORD_PTR) {
    if (flags || event || apc) return E_NOTIMPL;  // only synchronous updates
    return m_owner->UpdateSample(m_surface, m_rect);
}

}  // namespace

// The caller ends up with the one reference that QueryInterface added.
HRESULT CreateMultiMediaStream(REFIID iid, void** out) { return CreateObject<MultiMediaStream>(iid, out); }

}  // namespace plat::dshow
