#include "blit.h"

#include <cstring>

namespace plat::dd {

namespace {

// Chunk length of the keyed loops: a constant trip count the vectoriser handles at -O2.
constexpr int kChunk = 32;

// d[x] = pick(d[x], s[x]) over a row. pick reads both and always writes, which lets the
// compiler use vector blends.
template <class T, class Pick>
void PickRow(T* __restrict d, const T* __restrict s, int w, Pick pick) {
    int x = 0;
    for (; x + kChunk <= w; x += kChunk)
        for (int i = 0; i < kChunk; ++i) d[x + i] = pick(d[x + i], s[x + i]);
    for (; x < w; ++x) d[x] = pick(d[x], s[x]);
}

template <class T>
void Copy(PixelArea dst, PixelArea src, int w, int h, const CopyKeys& keys) {
    for (int y = 0; y < h; ++y) {
        T* d = reinterpret_cast<T*>(dst.bits + y * dst.pitch);
        const T* s = reinterpret_cast<const T*>(src.bits + y * src.pitch);
        const T srcKey = T(keys.srcKey), destKey = T(keys.destKey);
        if (keys.useSrcKey && keys.useDestKey)
            PickRow(d, s, w, [=](T o, T v) { return (v != srcKey && o == destKey) ? v : o; });
        else if (keys.useSrcKey)
            PickRow(d, s, w, [=](T o, T v) { return v != srcKey ? v : o; });
        else if (keys.useDestKey)
            PickRow(d, s, w, [=](T o, T v) { return o == destKey ? v : o; });
        else
            std::memcpy(d, s, size_t(w) * sizeof(T));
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
void Fill(PixelArea dst, int w, int h, T value) {
    for (int y = 0; y < h; ++y) {
        T* d = reinterpret_cast<T*>(dst.bits + y * dst.pitch);
        for (int x = 0; x < w; ++x) d[x] = value;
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
