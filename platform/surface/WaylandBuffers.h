#pragma once

#include <QRegion>

#include <functional>
#include <memory>

class QImage;
class QWindow;

// Shows pictures on a Wayland window's surface in shared-memory buffers of
// its own, whose events go to a queue of its own. Qt's backing store asks
// the compositor for a frame callback at every commit and answers it on the
// main thread; a picture that changes at its own pace (an animation step)
// needs none of that, only a free buffer.
//
// Even so, every buffer the compositor lets go of sends an event, and each
// event wakes Qt's event threads and then its main thread. Where the
// compositor can show part of a buffer (wp_viewporter), a buffer therefore
// holds the picture and the pictures its owner can already tell will follow
// it, one below the other; while the pictures shown are the ones foretold, a
// picture costs only a move of the part shown, and the compositor sends
// nothing back. Where Qt keeps the window's surface's one viewport for
// itself, those buffers go to a sub-surface of our own over it.
class TWaylandBuffers
{
public:
    // The pictures that will follow the one shown, as far as the picture's
    // owner can tell them now: renders up to Max of them into Bits, picture k
    // (from 0) at Bits + k * height * Stride, in the picture's format, size
    // and ratio, each one different from the one before it and the first
    // different from the picture as it stands; returns how many it rendered.
    using TAhead = std::function<int(uchar *Bits, qsizetype Stride, int Max)>;

    // Buffers for Window's surface, or null where the platform is not
    // Wayland or the compositor offers no shared memory.
    static std::unique_ptr<TWaylandBuffers> Create(QWindow *Window);
    ~TWaylandBuffers();
    TWaylandBuffers(const TWaylandBuffers &) = delete;
    TWaylandBuffers &operator=(const TWaylandBuffers &) = delete;

    // Shows Image, which must cover the window one buffer pixel to each of
    // its pixels, and tells the compositor that Damage (in those pixels)
    // changed since the last picture shown. Ahead, if given, tells the
    // pictures that will follow. Says whether it could; it cannot while
    // every buffer is still read by the compositor, nor for a picture that
    // is not opaque 32-bit.
    bool Show(const QImage &Image, const QRegion &Damage, const TAhead &Ahead = {});

    // Someone else is about to give the surface a buffer (Qt's backing
    // store), or the window's surface is gone: what this object set on the
    // surface is taken back.
    void Yield();
    // Whether Yield will be called each time the window's surface goes:
    // only then is part of a buffer shown.
    void WatchSurface(bool Watched);

    // Since creation: the buffers handed to the compositor, and the
    // pictures shown by moving the part of a buffer shown.
    int Attached() const;
    int Moved() const;

private:
    struct TState;
    explicit TWaylandBuffers(std::unique_ptr<TState> State);
    std::unique_ptr<TState> FState;
};
