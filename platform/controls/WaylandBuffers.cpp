#include "platform/controls/WaylandBuffers.h"

#include <QGuiApplication>
#include <QImage>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PixelBytes = 4;
// Two are enough when the compositor lets go of a buffer as the next one
// arrives; a third covers one that holds on until it has drawn.
constexpr size_t MaxBuffers = 3;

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

    static void Global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
    {
        auto *state = static_cast<TState *>(data);
        if (!state->Shm && std::strcmp(interface, wl_shm_interface.name) == 0)
            state->Shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }

    ~TState()
    {
        // The connection goes with the application; what was made on it
        // went with it.
        if (!QGuiApplication::instance())
            return;
        for (const auto &b : Buffers)
            Drop(*b);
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
    return std::unique_ptr<TWaylandBuffers>(new TWaylandBuffers(std::move(state)));
}

bool TWaylandBuffers::Show(const QImage &Image, const QRegion &Damage)
{
    TState &s = *FState;
    if (Image.format() != QImage::Format_RGB32 || Image.devicePixelRatio() != 1
        || s.Window->devicePixelRatio() != 1 || Image.size() != s.Window->size())
        return false;
    auto *surface = static_cast<wl_surface *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", s.Window));
    if (!surface)
        return false;
    TBuffer *b = s.FreeBuffer(Image.size());
    if (!b)
        return false;
    // All of the picture: the buffer's own content is from some steps ago.
    const size_t rowBytes = size_t(Image.width()) * PixelBytes;
    for (int y = 0; y < Image.height(); ++y)
        std::memcpy(b->Data + size_t(y) * rowBytes, Image.constScanLine(y), rowBytes);
    // A surface new to us shows whatever Qt last gave it, or nothing.
    const QRegion damage = surface == s.LastSurface ? Damage : QRegion(Image.rect());
    s.LastSurface = surface;
    wl_surface_attach(surface, b->Buffer, 0, 0);
    const bool bufferDamage = wl_proxy_get_version(reinterpret_cast<wl_proxy *>(surface))
                              >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    for (const QRect &r : damage) {
        if (bufferDamage)
            wl_surface_damage_buffer(surface, r.x(), r.y(), r.width(), r.height());
        else
            wl_surface_damage(surface, r.x(), r.y(), r.width(), r.height());
    }
    wl_surface_commit(surface);
    b->Busy = true;
    // Qt sends its requests before the event loop waits, which may be
    // before this one was made.
    wl_display_flush(s.Display);
    return true;
}
