#include "blit.h"

#include <cstring>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace plat::dd {

namespace {

// Chunk length of the keyed loops: a constant trip count the vectoriser handles at -O2.
constexpr int kChunk = 32;

// The row loops below are checked by the sanitizers once for the whole row (CheckRow), not at
// every pixel: the per-pixel checks made every keyed copy and fill of the sanitizers' build
// many times slower, and a row is one span, read or written whole, so the check of the span
// reaches every access the per-pixel ones would.
#ifdef __SANITIZE_ADDRESS__
#define KEL_ROW_LOOP __attribute__((no_sanitize("address", "undefined")))
#else
#define KEL_ROW_LOOP
#endif

// Accesses the span [p, p + w) may make: a poisoned byte in it (outside its surface) or a
// misaligned first pixel is reported by the sanitizers as the access it is.
template <class T>
void CheckRow(const T* p, int w) {
#ifdef __SANITIZE_ADDRESS__
    if (w <= 0) return;
    if (void* bad = __asan_region_is_poisoned(const_cast<T*>(p), size_t(w) * sizeof(T)))
        (void)*static_cast<const volatile char*>(bad);
    (void)*static_cast<const volatile T*>(p);
#else
    (void)p;
    (void)w;
#endif
}

enum class Keyed { kSrc, kDest, kBoth };

// The pixel the keys leave at a place that holds o when v is copied onto it. (A function of
// the row loop's own checks, so that it is inlined there.)
template <Keyed K, class T>
KEL_ROW_LOOP inline T Pick(T o, T v, T srcKey, T destKey) {
    if constexpr (K == Keyed::kBoth) return (v != srcKey && o == destKey) ? v : o;
    else if constexpr (K == Keyed::kSrc) return v != srcKey ? v : o;
    else return o == destKey ? v : o;
}

// d[x] takes s[x] where the keys let it. The pick reads both and always writes, which lets
// the compiler use vector blends.
template <Keyed K, class T>
KEL_ROW_LOOP void PickRow(T* __restrict d, const T* __restrict s, int w, T srcKey, T destKey) {
    int x = 0;
    for (; x + kChunk <= w; x += kChunk)
        for (int i = 0; i < kChunk; ++i) d[x + i] = Pick<K>(d[x + i], s[x + i], srcKey, destKey);
    for (; x < w; ++x) d[x] = Pick<K>(d[x], s[x], srcKey, destKey);
}

template <class T>
void Copy(PixelArea dst, PixelArea src, int w, int h, const CopyKeys& keys) {
    const T srcKey = T(keys.srcKey), destKey = T(keys.destKey);
    for (int y = 0; y < h; ++y) {
        T* d = reinterpret_cast<T*>(dst.bits + y * dst.pitch);
        const T* s = reinterpret_cast<const T*>(src.bits + y * src.pitch);
        if (!keys.useSrcKey && !keys.useDestKey) {
            std::memcpy(d, s, size_t(w) * sizeof(T));
            continue;
        }
        CheckRow(d, w);
        CheckRow(s, w);
        if (keys.useSrcKey && keys.useDestKey)
            PickRow<Keyed::kBoth>(d, s, w, srcKey, destKey);
        else if (keys.useSrcKey)
            PickRow<Keyed::kSrc>(d, s, w, srcKey, destKey);
        else
            PickRow<Keyed::kDest>(d, s, w, srcKey, destKey);
    }
}

template <class T>
void Stretch(PixelArea dst, PixelArea src, const std::vector<int>& xs, const std::vector<int>& ys,
             const CopyKeys& keys) {
    const int w = int(xs.size());
    for (size_t j = 0; j < ys.size(); ++j) {
        T* d = reinterpret_cast<T*>(dst.bits + long(j) * dst.pitch);
        const T* s = reinterpret_cast<const T*>(src.bits + long(ys[j]) * src.pitch);
        for (int i = 0; i < w; ++i) {
            T v = s[xs[i]];
            if (keys.useSrcKey && v == T(keys.srcKey)) continue;
            if (keys.useDestKey && d[i] != T(keys.destKey)) continue;
            d[i] = v;
        }
    }
}

template <class T>
KEL_ROW_LOOP void FillRow(T* d, int w, T value) {
    for (int x = 0; x < w; ++x) d[x] = value;
}

template <class T>
void Fill(PixelArea dst, int w, int h, T value) {
    for (int y = 0; y < h; ++y) {
        T* d = reinterpret_cast<T*>(dst.bits + y * dst.pitch);
        CheckRow(d, w);
        FillRow(d, w, value);
    }
}

}  // namespace

void CopyArea(PixelArea dst, PixelArea src, int w, int h, int bytes, const CopyKeys& keys) {
    switch (bytes) {
        case 1: Copy<uint8_t>(dst, src, w, h, keys); break;
        case 2: Copy<uint16_t>(dst, src, w, h, keys); break;
        default: Copy<uint32_t>(dst, src, w, h, keys); break;
    }
}

void StretchArea(PixelArea dst, PixelArea src, const std::vector<int>& xs, const std::vector<int>& ys,
                 int bytes, const CopyKeys& keys) {
    switch (bytes) {
        case 1: Stretch<uint8_t>(dst, src, xs, ys, keys); break;
        case 2: Stretch<uint16_t>(dst, src, xs, ys, keys); break;
        default: Stretch<uint32_t>(dst, src, xs, ys, keys); break;
    }
}

void FillArea(PixelArea dst, int w, int h, int bytes, uint32_t value) {
    switch (bytes) {
        case 1: Fill<uint8_t>(dst, w, h, uint8_t(value)); break;
        case 2: Fill<uint16_t>(dst, w, h, uint16_t(value)); break;
        default: Fill<uint32_t>(dst, w, h, value); break;
    }
}

}  // namespace plat::dd
