#include "gl_thread.h"

#include <pthread.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <malloc.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/win.h"

namespace plat::gl {

namespace {

// A software rasteriser bins every frame's triangles into blocks of a few hundred KB, tens
// of MB a busy frame, and frees them when the next frame starts. With the allocator's
// default thresholds each freed block goes back to the system and comes back as fresh
// pages to be zeroed the next frame, which costs more than drawing it. The limits are
// the ones the allocator itself grows to for large blocks, fixed from the start: blocks
// below 32 MB come from the heap, and up to 64 MB of free heap stays with the process.
void KeepFrameMemory() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace

struct Thread::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::thread thread;
    bool started = false;
    bool ok = false;

    // Mesa's surfaceless platform first (no window system at all); a driver without it may
    // still offer its default display. A 4.5 compatibility context first, then whatever
    // compatibility context the driver gives.
    bool MakeContext() {
        EGLDisplay display = EGL_NO_DISPLAY;
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLint major = 0, minor = 0;
        if (getPlatformDisplay) {
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (display != EGL_NO_DISPLAY && !eglInitialize(display, &major, &minor)) display = EGL_NO_DISPLAY;
        }
        if (display == EGL_NO_DISPLAY) {
            display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
            if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return false;
        }
        if (!eglBindAPI(EGL_OPENGL_API)) return false;
        const EGLint versioned[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
        const EGLint any[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, versioned);
        if (context == EGL_NO_CONTEXT) context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, any);
        if (context == EGL_NO_CONTEXT) return false;
        return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    }

    void Loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return !queue.empty(); });
                work = std::move(queue.front());
                queue.pop_front();
            }
            work();
        }
    }
};

Thread* Thread::Get() {
    // Never destroyed: the thread runs until the process ends, and Mesa's context with it.
    static Thread* thread = [] {
        KeepFrameMemory();
        auto* t = new Thread;
        t->impl_ = new Impl;
        Impl* impl = t->impl_;
        std::promise<bool> made;
        std::future<bool> result = made.get_future();
        impl->thread = std::thread([impl, &made] {
            pthread_setname_np(pthread_self(), "kel-3d");
            const bool ok = impl->MakeContext();
            made.set_value(ok);
            if (ok) impl->Loop();
        });
        impl->ok = result.get();
        impl->thread.detach();
        if (!impl->ok) OutputDebugString("OpenGL: no EGL context could be made\n");
        return t;
    }();
    return thread->impl_->ok ? thread : nullptr;
}

void Thread::Post(std::function<void()> work) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->queue.push_back(std::move(work));
    }
    impl_->wake.notify_one();
}

void Thread::Run(const std::function<void()>& work) {
    std::mutex doneMutex;
    std::condition_variable doneCv;
    bool done = false;
    Post([&] {
        work();
        std::lock_guard lock(doneMutex);
        done = true;
        doneCv.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneCv.wait(lock, [&] { return done; });
}

}  // namespace plat::gl
