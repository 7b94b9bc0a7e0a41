/*
 * Draws a caller's image into the backing store of a separate window laid over a parent widget.
 * Embed makes the window and the holder widget around it; from then on Show requests and expose
 * events both lead to Draw. FImage is a reference, so the image must outlive the surface, and
 * changed pixels appear at the next draw.
 */
#include "platform/controls/ImageSurface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

namespace {

const QEvent::Type ShowRequest = QEvent::Type(QEvent::registerEventType());

} // namespace

TImageSurface::TImageSurface(const QImage &Image) : FImage(Image), FStore(this)
{
    setSurfaceType(QSurface::RasterSurface);
    setFlag(Qt::WindowTransparentForInput);
    setFlag(Qt::WindowDoesNotAcceptFocus);
}

bool TImageSurface::Wanted()
{
    bool set = false;
    // A value that is not a number leaves set false and counts as no setting.
    const int value = qEnvironmentVariableIntValue("LUMO_IMAGE_SURFACE", &set);
    if (set)
        return value != 0;
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TImageSurface *TImageSurface::Embed(const QImage &Image, QWidget *Parent)
{
    auto *surface = new TImageSurface(Image);
    // The holder owns the window from here on.
    QWidget *holder = QWidget::createWindowContainer(surface, Parent);
    holder->setFocusPolicy(Qt::NoFocus);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    surface->FHolder = holder;
    surface->FitToParent();
    holder->show();
    return surface;
}

void TImageSurface::FitToParent()
{
    if (FHolder && FHolder->parentWidget())
        FHolder->setGeometry(FHolder->parentWidget()->rect());
}

void TImageSurface::Show()
{
    if (FShowPosted)
        return;
    FShowPosted = true;
    // Posted rather than drawn at once: three calls before the event loop runs cause one Draw.
    QCoreApplication::postEvent(this, new QEvent(ShowRequest));
}

bool TImageSurface::event(QEvent *event)
{
    if (event->type() == ShowRequest) {
        // Cleared before drawing, so that a later Show posts a new request.
        FShowPosted = false;
        Draw();
        return true;
    }
    return QWindow::event(event);
}

void TImageSurface::exposeEvent(QExposeEvent *event)
{
    Q_UNUSED(event);
    Draw();
}

void TImageSurface::Draw()
{
    // Nothing is drawn while the window is hidden; the expose event on its appearance draws the
    // picture as it then stands.
    if (!isExposed() || size().isEmpty())
        return;
    const QRect all(QPoint(), size());
    if (FStore.size() != size())
        FStore.resize(size());
    FStore.beginPaint(all);
    {
        QPainter painter(FStore.paintDevice());
        // Whatever the picture does not cover stays dark, like an unlit board.
        if (FImage.isNull() || FImage.deviceIndependentSize() != QSizeF(all.size()))
            painter.fillRect(all, Qt::black);
        // At the picture's own ratio: one device pixel for each of its pixels
        // on a screen of that ratio.
        painter.drawImage(QPointF(0, 0), FImage);
    }
    // The inner block has ended the painter by now, as endPaint requires.
    FStore.endPaint();
    FStore.flush(all);
}
