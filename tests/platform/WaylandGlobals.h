#pragma once

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

// Whether the Wayland compositor the application is a client of offers the
// global Interface; false on any other platform. Asked on a queue of its
// own, so that nothing of Qt's is dispatched meanwhile.
inline bool CompositorOffers(const char *Interface)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return false;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = native ? static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display)
        return false;
    struct TAsked
    {
        const char *Interface;
        bool Offered = false;
    } asked{Interface};
    wl_event_queue *queue = wl_display_create_queue(display);
    auto *wrapper = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapper), queue);
    wl_registry *registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    static const wl_registry_listener listener = {
        [](void *data, wl_registry *, uint32_t, const char *interface, uint32_t) {
            auto *a = static_cast<TAsked *>(data);
            if (std::strcmp(interface, a->Interface) == 0)
                a->Offered = true;
        },
        [](void *, wl_registry *, uint32_t) {},
    };
    wl_registry_add_listener(registry, &listener, &asked);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_event_queue_destroy(queue);
    return asked.Offered;
}

// Whether the compositor scales by fractions: there the board's surface
// shows each picture in a buffer of its own, and never moves within one.
inline bool CompositorScalesByFractions()
{
    return CompositorOffers("wp_fractional_scale_manager_v1");
}
