#pragma once

#include <QBackingStore>
#include <QImage>
#include <QWindow>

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
    // each widget repaint costs a trip through the whole repaint cycle. The
    // environment variable LUMO_IMAGE_SURFACE set to 1 or 0 decides instead.
    static bool Wanted();

    // A surface for Image in a widget that covers Parent; the widget follows
    // Parent's size through FitToParent.
    static TImageSurface *Embed(const QImage &Image, QWidget *Parent);

    QWidget *Holder() const { return FHolder; }
    // Makes the holder cover its parent again.
    void FitToParent();

    // Has the picture shown as it stands once control returns to the event
    // loop; requests made before then show it once.
    void Show();

protected:
    bool event(QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;

private:
    explicit TImageSurface(const QImage &Image);
    void Draw();

    const QImage &FImage;
    QBackingStore FStore;
    QWidget *FHolder = nullptr;
    bool FShowPosted = false;
};
