#include "platform/surface/ImageSurface.h"

#include "platform/surface/WaylandBuffers.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <qpa/qplatformwindow.h>

#include <cmath>
#include <cstring>

// windows.h, which Qt's headers bring in there, makes a macro of Yield.
#ifdef Yield
#undef Yield
#endif

namespace {

// Copies Source's pixels under Area (in Source's logical pixels) into Target
// as they are, without a painter, whose setting up costs more than the copy
// of one step's few dots. Both must hold opaque 32-bit pixels (RGB32 keeps
// its unused byte at 0xff, so it reads as opaque premultiplied ARGB) at the
// same whole-number ratio, with Target covering Source. Says whether it
// could.
bool CopyPixels(const QImage &Source, QImage &Target, const QRegion &Area)
{
    const qreal ratio = Source.devicePixelRatio();
    const bool opaque32 = Source.format() == QImage::Format_RGB32
                          && (Target.format() == QImage::Format_RGB32
                              || Target.format() == QImage::Format_ARGB32_Premultiplied);
    if (!opaque32 || Target.devicePixelRatio() != ratio || ratio != std::floor(ratio)
        || !Target.rect().contains(Source.rect()))
        return false;
    const int scale = int(ratio);
    constexpr int PixelBytes = 4;
    for (const QRect &logical : Area) {
        const QRect area = QRect(logical.topLeft() * scale, logical.size() * scale) & Source.rect();
        const size_t bytes = size_t(area.width()) * PixelBytes;
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(Target.scanLine(y) + area.left() * PixelBytes,
                        Source.constScanLine(y) + area.left() * PixelBytes, bytes);
    }
    return true;
}

} // namespace

TImageSurface::TImageSurface(const QImage &Image) : FImage(Image), FStore(this)
{
    setSurfaceType(QSurface::RasterSurface);
    setFlag(Qt::WindowTransparentForInput);
    setFlag(Qt::WindowDoesNotAcceptFocus);
    // A waiting request is shown as the event loop ends the pass that made
    // it (or, where the loop is not allowed to wait, as it starts the next):
    // a posted event would wake the loop once more for every animation step.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, &TImageSurface::ShowRequested);
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &TImageSurface::ShowRequested);
    }
}

TImageSurface::~TImageSurface() = default;

bool TImageSurface::Wanted()
{
    bool set = false;
    const int value = qEnvironmentVariableIntValue("LUMO_IMAGE_SURFACE", &set);
    if (set)
        return value != 0;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("wayland");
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
    Parent->installEventFilter(surface);
    holder->show();
    return surface;
}

bool TImageSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && FHolder && watched == FHolder->parentWidget())
        FitToParent();
    return QWindow::eventFilter(watched, event);
}

void TImageSurface::FitToParent()
{
    if (FHolder && FHolder->parentWidget())
        FHolder->setGeometry(FHolder->parentWidget()->rect());
}

void TImageSurface::Show()
{
    FAll = true;
    FShowRequested = true;
}

void TImageSurface::ShowMoved(int Dx, const QRegion &Changed)
{
    // Two moves, or a move after a change, would have to be merged; showing
    // all of the picture is as good.
    if (FShowRequested || !FCurrent)
        FAll = true;
    FDx = Dx;
    FChanged = Changed;
    FShowRequested = true;
}

void TImageSurface::ShowRequested()
{
    if (!FShowRequested)
        return;
    FShowRequested = false;
    Draw();
}

void TImageSurface::exposeEvent(QExposeEvent *event)
{
    Q_UNUSED(event);
    FAll = true;
    Draw();
}

void TImageSurface::Draw()
{
    bool all = FAll;
    const int dx = FDx;
    const QRegion changed = FChanged;
    FAll = false;
    FDx = 0;
    FChanged = QRegion();
    // Shown with the window it is laid into. Qt's Wayland plugin sends no
    // expose event to a child window made after its parent was shown, so
    // there the parent's exposure is the one to go by.
    const bool exposed = isExposed() || (isVisible() && parent() && parent()->isExposed());
    if (!exposed || size().isEmpty()) {
        // The next show draws everything.
        FCurrent = false;
        return;
    }
    const QRect whole(QPoint(), size());
    // LUMO_WAYLAND_BUFFERS=0 leaves everything to the backing store.
    if (!FBuffersTried) {
        FBuffersTried = true;
        bool set = false;
        const int wanted = qEnvironmentVariableIntValue("LUMO_WAYLAND_BUFFERS", &set);
        if (!set || wanted != 0)
            FBuffers = TWaylandBuffers::Create(this);
        // LUMO_WAYLAND_AHEAD=0 gives each step a buffer of its own, to
        // measure what the pictures foretold save.
        FAheadWanted = qEnvironmentVariableIntValue("LUMO_WAYLAND_AHEAD", &set) != 0 || !set;
    }
    if (FBuffers && !FImage.isNull()) {
        WatchSurface();
        // The buffers take all of the picture each time; only what the
        // compositor redraws depends on the change.
        const QRegion damage = all || !FCurrent || dx != 0 ? QRegion(whole) : changed & whole;
        if (FBuffers->Show(FImage, damage, FAheadWanted ? FAhead : TWaylandBuffers::TAhead())) {
            FCurrent = true;
            FStoreCurrent = false;
            return;
        }
        // The backing store's buffer comes next: the surface must show all of it.
        FBuffers->Yield();
    }
    all = all || !FStoreCurrent;
    if (FStore.size() != size()) {
        FStore.resize(size());
        all = true;
    }
    const bool covers = !FImage.isNull() && FImage.deviceIndependentSize() == QSizeF(whole.size());
    // Moved pixels must land on whole pixels of the picture.
    all = all || !covers || devicePixelRatio() != FImage.devicePixelRatio();
    // The area given is where the moved pixels come from.
    if (!all && dx != 0 && !FStore.scroll(whole & whole.translated(-dx, 0), dx, 0))
        all = true;
    const QRegion painted = all ? QRegion(whole) : changed & whole;
    if (!painted.isEmpty()) {
        FStore.beginPaint(painted);
        QPaintDevice *device = FStore.paintDevice();
        if (!covers || device->devType() != QInternal::Image
            || !CopyPixels(FImage, *static_cast<QImage *>(device), painted)) {
            QPainter painter(device);
            painter.setClipRegion(painted);
            // Whatever the picture does not cover stays dark, like an unlit board.
            if (!covers)
                painter.fillRect(whole, Qt::black);
            // At the picture's own ratio: one device pixel for each of its
            // pixels on a screen of that ratio.
            painter.drawImage(QPointF(0, 0), FImage);
        }
        FStore.endPaint();
    }
    // After a move the whole window shows what moved.
    const QRegion flushed = dx != 0 || all ? QRegion(whole) : painted;
    if (!flushed.isEmpty())
        FStore.flush(flushed);
    FCurrent = true;
    FStoreCurrent = true;
}

void TImageSurface::WatchSurface()
{
    // Qt's Wayland window says when its surface goes (hidden, or the window
    // destroyed); the platform window itself changes when the window is
    // made again.
    QObject *platform = dynamic_cast<QObject *>(handle());
    if (platform == FWatched)
        return;
    FWatched = platform;
    bool watched = false;
    if (platform && platform->metaObject()->indexOfSignal("wlSurfaceDestroyed()") >= 0)
        watched = bool(connect(platform, SIGNAL(wlSurfaceDestroyed()), this, SLOT(SurfaceDestroyed()),
                               Qt::DirectConnection));
    FBuffers->WatchSurface(watched);
}

void TImageSurface::SurfaceDestroyed()
{
    if (FBuffers)
        FBuffers->Yield();
    FCurrent = false;
}

int TImageSurface::BuffersAttached() const
{
    return FBuffers ? FBuffers->Attached() : 0;
}

int TImageSurface::PicturesMoved() const
{
    return FBuffers ? FBuffers->Moved() : 0;
}
