#include "platform/surface/WaylandBuffers.h"

// Where there is no Wayland compositor (Windows), there are no buffers of our
// own: the backing store shows every picture.

struct TWaylandBuffers::TState
{
};

std::unique_ptr<TWaylandBuffers> TWaylandBuffers::Create(QWindow *Window)
{
    Q_UNUSED(Window);
    return nullptr;
}

TWaylandBuffers::TWaylandBuffers(std::unique_ptr<TState> State) : FState(std::move(State)) {}

TWaylandBuffers::~TWaylandBuffers() = default;

bool TWaylandBuffers::Show(const QImage &Image, const QRegion &Damage, const TAhead &Ahead)
{
    Q_UNUSED(Image);
    Q_UNUSED(Damage);
    Q_UNUSED(Ahead);
    return false;
}

void TWaylandBuffers::Yield() {}

void TWaylandBuffers::WatchSurface(bool Watched)
{
    Q_UNUSED(Watched);
}

int TWaylandBuffers::Attached() const
{
    return 0;
}

int TWaylandBuffers::Moved() const
{
    return 0;
}
