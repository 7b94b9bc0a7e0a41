#include "platform/surface/WaylandBuffers.h"

#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "viewporter-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PixelBytes = 4;
// Two are enough when the compositor lets go of a buffer as the next one
// arrives; a third covers one that holds on until it has drawn, and a fourth
// the picture that a window's surface keeps under a surface of our own.
constexpr size_t MaxBuffers = 4;
// A buffer of pictures holds at most this many, in at most this much
// memory: enough for the steps between two changes that cannot be foretold
// (a board's blink ticks come every 20 steps).
constexpr int MaxPictures = 32;
constexpr size_t MaxPictureBytes = size_t(8) << 20;
constexpr bool QtTakesViewport = QT_VERSION >= QT_VERSION_CHECK(6, 5, 0);

struct TBuffer
{
    wl_buffer *Buffer = nullptr;
    uchar *Data = nullptr;
    size_t Bytes = 0;
    QSize Size;
    bool Busy = false;
};

const wl_buffer_listener BufferListener = {
    [](void *data, wl_buffer *) { static_cast<TBuffer *>(data)->Busy = false; },
};

} // namespace

struct TWaylandBuffers::TState
{
    QWindow *Window = nullptr;
    wl_display *Display = nullptr;
    wl_event_queue *Queue = nullptr;
    wl_registry *Registry = nullptr;
    wl_shm *Shm = nullptr;
    std::vector<std::unique_ptr<TBuffer>> Buffers;
    wl_surface *LastSurface = nullptr;
    // Showing part of a buffer; allowed only while someone tells us when the
    // surface goes (a viewport used after that is a protocol error, which
    // ends the program).
    wp_viewporter *Viewporter = nullptr;
    bool SurfaceWatched = false;
    // Where the compositor scales by fractions, Qt 6.5 and later give a
    // window's surface a viewport of their own, and a surface can have only
    // one. There the buffers of pictures go to a surface of our own instead
    // (OwnSurface): a sub-surface that covers the window's and takes no
    // input. The window's own surface keeps the first picture, without which
    // its sub-surface would not be shown at all.
    //
    // Under Qt 6.4 such a compositor is Debian 12's kwin 5.27, which takes in
    // the whole buffer again at each attach: the moves cost it two to five
    // times what Qt's backing store does (kwin 6.3 and mutter 48, under
    // Qt 6.8, were measured not to). There each step has a buffer of its own.
    bool FractionalScale = false;
    bool OwnSurface = false;
    wl_compositor *Compositor = nullptr;
    wl_subcompositor *Subcompositor = nullptr;
    wl_surface *Own = nullptr;
    wl_subsurface *OwnSub = nullptr;
    // The size of the picture beneath it and of its opaque region.
    QSize OwnSize;
    wp_viewport *Viewport = nullptr;
    // Whether the compositor shows a new part of the buffer it already has
    // without the buffer being attached again: GNOME's mutter, known by its
    // own gtk_shell1. It copies a shared-memory buffer at each attach and
    // lets go of it at once, so an attach there costs a release event, which
    // wakes the whole program; weston and kwin show the new part only with
    // an attach.
    bool MovesAlone = false;
    // The buffer last handed over, while it is what the surface shows, and
    // its pictures: how many, and which one is shown.
    TBuffer *Shown = nullptr;
    int ShownPictures = 0;
    int ShownPicture = 0;
    int Attached = 0;
    int Moved = 0;

    static void Global(void *data, wl_registry *registry, uint32_t name, const char *interface,
                       uint32_t version)
    {
        auto *state = static_cast<TState *>(data);
        if (!state->Shm && std::strcmp(interface, wl_shm_interface.name) == 0)
            state->Shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (!state->Viewporter && std::strcmp(interface, wp_viewporter_interface.name) == 0)
            state->Viewporter = static_cast<wp_viewporter *>(
                wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
        else if (!state->Compositor && std::strcmp(interface, wl_compositor_interface.name) == 0
                 && version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION)
            state->Compositor = static_cast<wl_compositor *>(wl_registry_bind(
                registry, name, &wl_compositor_interface, WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION));
        else if (!state->Subcompositor && std::strcmp(interface, wl_subcompositor_interface.name) == 0)
            state->Subcompositor = static_cast<wl_subcompositor *>(
                wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
        else if (std::strcmp(interface, "wp_fractional_scale_manager_v1") == 0)
            state->FractionalScale = true;
        else if (std::strcmp(interface, "gtk_shell1") == 0)
            state->MovesAlone = true;
    }

    // Showing part of a buffer also needs damage in buffer pixels (see Show).
    bool ViewportsAllowed(wl_surface *Surface) const
    {
        if (!Viewporter || !SurfaceWatched || (FractionalScale && !QtTakesViewport))
            return false;
        if (OwnSurface)
            return Compositor && Subcompositor;
        return wl_proxy_get_version(reinterpret_cast<wl_proxy *>(Surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    }

    // The surface that shows part of a buffer over Window's: Window's own,
    // or where that has Qt's viewport, ours above it, made at the first call.
    wl_surface *ViewportSurface(wl_surface *Window)
    {
        if (!OwnSurface)
            return Window;
        if (!Own) {
            Own = wl_compositor_create_surface(Compositor);
            // The pointer goes through to the window beneath, as it does
            // through the window's own surface.
            wl_region *none = wl_compositor_create_region(Compositor);
            wl_surface_set_input_region(Own, none);
            wl_region_destroy(none);
            OwnSub = wl_subcompositor_get_subsurface(Subcompositor, Own, Window);
            // Each step is shown as it is committed, not with the window's
            // next commit.
            wl_subsurface_set_desync(OwnSub);
        }
        return Own;
    }

    // Takes back the part shown; the surface shows its whole buffer again
    // from its next commit, and a surface of our own goes at once.
    void DropViewport()
    {
        if (Viewport)
            wp_viewport_destroy(Viewport);
        Viewport = nullptr;
        if (OwnSub)
            wl_subsurface_destroy(OwnSub);
        OwnSub = nullptr;
        if (Own)
            wl_surface_destroy(Own);
        Own = nullptr;
        OwnSize = QSize();
        Shown = nullptr;
    }

    ~TState()
    {
        // The connection goes with the application; what was made on it
        // went with it.
        if (!QGuiApplication::instance())
            return;
        DropViewport();
        for (const auto &b : Buffers)
            Drop(*b);
        if (Viewporter)
            wp_viewporter_destroy(Viewporter);
        if (Subcompositor)
            wl_subcompositor_destroy(Subcompositor);
        if (Compositor)
            wl_compositor_destroy(Compositor);
        if (Shm)
            wl_shm_destroy(Shm);
        if (Registry)
            wl_registry_destroy(Registry);
        if (Display)
            wl_display_flush(Display);
        if (Queue)
            wl_event_queue_destroy(Queue);
    }

    static void Drop(TBuffer &b)
    {
        if (b.Buffer)
            wl_buffer_destroy(b.Buffer);
        if (b.Data)
            munmap(b.Data, b.Bytes);
        b = TBuffer();
    }

    // A buffer of Size that the compositor no longer reads, or null.
    TBuffer *FreeBuffer(const QSize &Size)
    {
        // Releases already read by Qt's event thread wait on our queue.
        wl_display_dispatch_queue_pending(Display, Queue);
        for (auto it = Buffers.begin(); it != Buffers.end();) {
            TBuffer &b = **it;
            if (!b.Busy && b.Size == Size)
                return &b;
            // One of another size that is free is of no more use.
            if (!b.Busy) {
                if (&b == Shown)
                    Shown = nullptr;
                Drop(b);
                it = Buffers.erase(it);
            } else
                ++it;
        }
        if (Buffers.size() >= MaxBuffers)
            return nullptr;
        auto b = std::make_unique<TBuffer>();
        if (!Make(*b, Size))
            return nullptr;
        Buffers.push_back(std::move(b));
        return Buffers.back().get();
    }

    bool Make(TBuffer &b, const QSize &Size)
    {
        const int stride = Size.width() * PixelBytes;
        const size_t bytes = size_t(stride) * size_t(Size.height());
        const int fd = memfd_create("lumo-board", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        if (ftruncate(fd, off_t(bytes)) != 0) {
            close(fd);
            return false;
        }
        void *data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            close(fd);
            return false;
        }
        // The buffer keeps the memory; the pool is needed only to make it.
        wl_shm_pool *pool = wl_shm_create_pool(Shm, fd, int(bytes));
        close(fd);
        b.Buffer = wl_shm_pool_create_buffer(pool, 0, Size.width(), Size.height(), stride,
                                             WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        b.Data = static_cast<uchar *>(data);
        b.Bytes = bytes;
        b.Size = Size;
        wl_buffer_add_listener(b.Buffer, &BufferListener, &b);
        return true;
    }
};

TWaylandBuffers::TWaylandBuffers(std::unique_ptr<TState> State) : FState(std::move(State)) {}

TWaylandBuffers::~TWaylandBuffers() = default;

std::unique_ptr<TWaylandBuffers> TWaylandBuffers::Create(QWindow *Window)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = native ? static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display)
        return nullptr;
    auto state = std::make_unique<TState>();
    state->Window = Window;
    state->Display = display;
    state->Queue = wl_display_create_queue(display);
    // Everything made from the registry, buffers included, reports to our
    // queue: Qt's main thread is not asked to handle it.
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), state->Queue);
    state->Registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    static const wl_registry_listener listener = {&TState::Global, [](void *, wl_registry *, uint32_t) {}};
    wl_registry_add_listener(state->Registry, &listener, state.get());
    if (wl_display_roundtrip_queue(display, state->Queue) < 0 || !state->Shm)
        return nullptr;
    // LUMO_WAYLAND_OWN_SURFACE=1 takes a surface of our own for the buffers
    // of pictures where the window's would do, to try that path anywhere.
    state->OwnSurface = (state->FractionalScale && QtTakesViewport)
                        || qEnvironmentVariableIntValue("LUMO_WAYLAND_OWN_SURFACE") == 1;
    return std::unique_ptr<TWaylandBuffers>(new TWaylandBuffers(std::move(state)));
}

namespace {

// Whether the picture in Bits (rows of Image's width, one after another) is Image.
bool SamePicture(const QImage &Image, const uchar *Bits)
{
    const size_t rowBytes = size_t(Image.width()) * PixelBytes;
    for (int y = 0; y < Image.height(); ++y)
        if (std::memcmp(Bits + size_t(y) * rowBytes, Image.constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

} // namespace

bool TWaylandBuffers::Show(const QImage &Image, const QRegion &Damage, const TAhead &Ahead)
{
    TState &s = *FState;
    if (Image.format() != QImage::Format_RGB32 || Image.devicePixelRatio() != 1
        || s.Window->devicePixelRatio() != 1 || Image.size() != s.Window->size())
        return false;
    auto *surface = static_cast<wl_surface *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", s.Window));
    if (!surface)
        return false;
    if (surface != s.LastSurface)
        s.DropViewport();
    // The window's surface beneath ours keeps its picture's size: one of
    // another size would show past our surface's edge or leave it unshown.
    if (s.Own && s.OwnSize != Image.size())
        s.DropViewport();
    const int width = Image.width();
    const int height = Image.height();
    const size_t rowBytes = size_t(width) * PixelBytes;
    const size_t pictureBytes = rowBytes * size_t(height);
    // A surface new to us shows whatever Qt last gave it, or nothing.
    const QRegion damage = surface == s.LastSurface ? Damage : QRegion(Image.rect());

    // The picture foretold next: the compositor only moves to it.
    if (s.Viewport && s.Shown && s.ShownPicture + 1 < s.ShownPictures && s.Shown->Size.width() == width
        && s.Shown->Size.height() >= height * s.ShownPictures
        && SamePicture(Image, s.Shown->Data + pictureBytes * size_t(s.ShownPicture + 1))) {
        wl_surface *target = s.Own ? s.Own : surface;
        ++s.ShownPicture;
        // The same buffer again where the compositor needs it to show the
        // new part. One that holds the buffer lets go of it only when
        // another replaces it, so this brings no event back.
        if (!s.MovesAlone)
            wl_surface_attach(target, s.Shown->Buffer, 0, 0);
        wp_viewport_set_source(s.Viewport, wl_fixed_from_int(0), wl_fixed_from_int(s.ShownPicture * height),
                               wl_fixed_from_int(width), wl_fixed_from_int(height));
        // The picture left as well as the one shown: mutter 43 clips the
        // damage by the part shown before the commit, and redraws nothing
        // for damage outside it.
        wl_surface_damage_buffer(target, 0, (s.ShownPicture - 1) * height, width, 2 * height);
        wl_surface_commit(target);
        wl_display_flush(s.Display);
        ++s.Moved;
        return true;
    }

    const bool viewport = s.Viewport || s.ViewportsAllowed(surface);
    const bool ownMade = viewport && s.OwnSurface && !s.Own;
    wl_surface *target = viewport ? s.ViewportSurface(surface) : surface;
    if (ownMade) {
        // The window's surface takes the picture too, committed after the
        // sub-surface was made: that commit puts the sub-surface on it.
        TBuffer *under = s.FreeBuffer(QSize(width, height));
        if (!under)
            return false;
        for (int y = 0; y < height; ++y)
            std::memcpy(under->Data + size_t(y) * rowBytes, Image.constScanLine(y), rowBytes);
        wl_surface_attach(surface, under->Buffer, 0, 0);
        wl_surface_damage(surface, 0, 0, width, height);
        wl_surface_commit(surface);
        under->Busy = true;
        ++s.Attached;
        // Nothing beneath ours need be drawn.
        wl_region *all = wl_compositor_create_region(s.Compositor);
        wl_region_add(all, 0, 0, width, height);
        wl_surface_set_opaque_region(target, all);
        wl_region_destroy(all);
        s.OwnSize = Image.size();
    }
    if (viewport && !s.Viewport)
        s.Viewport = wp_viewporter_get_viewport(s.Viewporter, target);
    // Room for the pictures foretold, where there are any.
    int room = 1;
    if (s.Viewport && Ahead)
        room = int(std::clamp<size_t>(MaxPictureBytes / std::max<size_t>(pictureBytes, 1), 1, MaxPictures));
    TBuffer *b = s.FreeBuffer(QSize(width, height * room));
    if (!b)
        return false;
    // All of the picture: the buffer's own content is from some steps ago.
    for (int y = 0; y < height; ++y)
        std::memcpy(b->Data + size_t(y) * rowBytes, Image.constScanLine(y), rowBytes);
    int ahead = 0;
    if (room > 1 && Ahead)
        ahead = std::clamp(Ahead(b->Data + pictureBytes, qsizetype(rowBytes), room - 1), 0, room - 1);
    s.LastSurface = surface;
    wl_surface_attach(target, b->Buffer, 0, 0);
    if (s.Viewport) {
        wp_viewport_set_source(s.Viewport, wl_fixed_from_int(0), wl_fixed_from_int(0), wl_fixed_from_int(width),
                               wl_fixed_from_int(height));
        wp_viewport_set_destination(s.Viewport, width, height);
    }
    // A compositor that copies what it is given copies only what is damaged:
    // all of a buffer of pictures, so that the ones foretold are there when
    // it is only moved to them. A single picture sits at the top of the
    // buffer, where buffer and surface pixels are the same.
    if (s.Viewport)
        wl_surface_damage_buffer(target, 0, 0, b->Size.width(), b->Size.height());
    else
        for (const QRect &r : damage)
            wl_surface_damage(target, r.x(), r.y(), r.width(), r.height());
    wl_surface_commit(target);
    b->Busy = true;
    s.Shown = b;
    s.ShownPictures = 1 + ahead;
    s.ShownPicture = 0;
    ++s.Attached;
    // Qt sends its requests before the event loop waits, which may be
    // before this one was made.
    wl_display_flush(s.Display);
    return true;
}

void TWaylandBuffers::Yield()
{
    FState->DropViewport();
    FState->LastSurface = nullptr;
}

void TWaylandBuffers::WatchSurface(bool Watched)
{
    FState->SurfaceWatched = Watched;
    if (!Watched)
        Yield();
}

int TWaylandBuffers::Attached() const
{
    return FState->Attached;
}

int TWaylandBuffers::Moved() const
{
    return FState->Moved;
}
