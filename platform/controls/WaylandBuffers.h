#pragma once

#include <QRegion>

#include <memory>

class QImage;
class QWindow;

// Shows pictures on a Wayland window's surface in shared-memory buffers of
// its own, whose events go to a queue of its own. Qt's backing store asks
// the compositor for a frame callback at every commit and answers it on the
// main thread; a picture that changes at its own pace (an animation step)
// needs none of that, only a free buffer.
class TWaylandBuffers
{
public:
    // Buffers for Window's surface, or null where the platform is not
    // Wayland or the compositor offers no shared memory.
    static std::unique_ptr<TWaylandBuffers> Create(QWindow *Window);
    ~TWaylandBuffers();
    TWaylandBuffers(const TWaylandBuffers &) = delete;
    TWaylandBuffers &operator=(const TWaylandBuffers &) = delete;

    // Shows Image, which must cover the window one buffer pixel to each of
    // its pixels, and tells the compositor that Damage (in those pixels)
    // changed since the last picture shown. Says whether it could; it
    // cannot while every buffer is still read by the compositor, nor for a
    // picture that is not opaque 32-bit.
    bool Show(const QImage &Image, const QRegion &Damage);

private:
    struct TState;
    explicit TWaylandBuffers(std::unique_ptr<TState> State);
    std::unique_ptr<TState> FState;
};
