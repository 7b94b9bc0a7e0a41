#pragma once

#include "platform/surface/WaylandBuffers.h"

#include <QBackingStore>
#include <QImage>
#include <QWindow>

#include <QPointer>

#include <memory>

class QWidget;

// Shows a picture in a window of its own, painted straight into that
// window's backing store. An animation step then costs one paint and one
// flush of the picture, without the widget repaint cycle (dirty regions, a
// painter on the widget, the top-level window's backing store).
//
// The picture belongs to the caller and is read each time it is shown. The
// window takes no input and no focus: the mouse reaches the widgets beneath,
// as it would over a plain drawing on them.
class TImageSurface : public QWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TImageSurface)

public:
    // Whether surfaces are worth their window here: with an X server, where
    // each widget repaint costs a trip through the whole repaint cycle, and
    // in a Wayland compositor, where the surface is a sub-surface and a step
    // sends it the board's picture alone, in buffers of its own
    // (WaylandBuffers.h), instead of the window's. The
    // environment variable LUMO_IMAGE_SURFACE set to 1 or 0 decides instead.
    static bool Wanted();

    // A surface for Image in a widget that covers Parent and follows its size.
    static TImageSurface *Embed(const QImage &Image, QWidget *Parent);

    QWidget *Holder() const { return FHolder; }

    // Has the picture shown as it stands when the event loop's current
    // pass ends; requests made before then show it once.
    void Show();
    // Like Show, for a picture that has moved Dx pixels to the right since
    // it was last shown and then changed only within Changed: the window
    // moves what it shows and copies only Changed, so that a step of a
    // scrolling picture sends the server a few hundred bytes. Where that
    // cannot be done (another request still waits, the window was not
    // shown, a screen ratio that is not the picture's) the whole picture is
    // shown instead.
    void ShowMoved(int Dx, const QRegion &Changed);

    // Who tells the pictures that will follow the one shown. A surface that
    // can hand the display server several pictures at once asks for them,
    // and still shows each picture only once it is the picture.
    void SetAhead(TWaylandBuffers::TAhead Ahead) { FAhead = std::move(Ahead); }

    // Since the window was made, in a Wayland compositor with buffers of
    // its own: the buffers handed over, and the pictures shown by moving
    // to one that a buffer already held. Both 0 elsewhere.
    int BuffersAttached() const;
    int PicturesMoved() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;

private:
    explicit TImageSurface(const QImage &Image);
    ~TImageSurface() override;
    void FitToParent();
    void ShowRequested();
    void Draw();
    // Has the buffers told each time the platform's surface goes.
    void WatchSurface();

private slots:
    void SurfaceDestroyed();

private:
    const QImage &FImage;
    QBackingStore FStore;
    QWidget *FHolder = nullptr;
    bool FShowRequested = false;
    // What the waiting request shows: all of the picture, or Changed after
    // moving the shown picture FDx pixels.
    bool FAll = false;
    int FDx = 0;
    QRegion FChanged;
    // The picture as last shown is on the screen (FCurrent) and in the
    // backing store (FStoreCurrent).
    bool FCurrent = false;
    bool FStoreCurrent = false;
    // In a Wayland compositor, buffers of our own (see WaylandBuffers.h).
    std::unique_ptr<TWaylandBuffers> FBuffers;
    TWaylandBuffers::TAhead FAhead;
    bool FAheadWanted = true;
    // The platform window whose surface the buffers hear of.
    QPointer<QObject> FWatched;
    bool FBuffersTried = false;
};
