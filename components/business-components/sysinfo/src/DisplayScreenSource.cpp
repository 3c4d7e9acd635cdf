#include <cstdlib>
#include <memory>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "KestromSysInfo/ScreenSource.h"

namespace {

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// X has no backing scale: one point is one pixel.
ScreenDescription describe(double width, double height, double widthMm, double heightMm) {
    ScreenDescription screen;
    screen.frameWidth = width;
    screen.frameHeight = height;
    screen.scaleFactor = 1;
    screen.widthMillimetres = widthMm;
    screen.heightMillimetres = heightMm;
    return screen;
}

std::vector<ScreenDescription> randrMonitors(xcb_connection_t* connection, xcb_window_t root) {
    std::vector<ScreenDescription> screens;
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_randr_id);
    if (!extension || !extension->present) return screens;
    ReplyPtr<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5),
                                      nullptr),
        &std::free);
    if (!version || version->major_version < 1 ||
        (version->major_version == 1 && version->minor_version < 5)) {
        return screens;
    }
    ReplyPtr<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1),
                                     nullptr),
        &std::free);
    if (!monitors) return screens;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* monitor = it.data;
        auto screen = describe(monitor->width, monitor->height, monitor->width_in_millimeters,
                               monitor->height_in_millimeters);
        // The primary output is where the desktop keeps its panels: it goes first.
        if (monitor->primary) {
            screens.insert(screens.begin(), screen);
        } else {
            screens.push_back(screen);
        }
    }
    return screens;
}

class DisplayScreenSource final : public ScreenSource {
  public:
    std::optional<ScreenDescription> mainScreen() override {
        auto all = screens();
        if (all.empty()) return std::nullopt;
        return all.front();
    }

    std::vector<ScreenDescription> screens() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return {};
        int preferred = 0;
        Connection connection(xcb_connect(display, &preferred));
        if (!connection || xcb_connection_has_error(connection.get())) return {};
        auto it = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
        for (int skip = 0; skip < preferred && it.rem; ++skip) xcb_screen_next(&it);
        if (!it.rem) return {};
        const xcb_screen_t* root = it.data;
        auto monitors = randrMonitors(connection.get(), root->root);
        if (!monitors.empty()) return monitors;
        return {describe(root->width_in_pixels, root->height_in_pixels, root->width_in_millimeters,
                         root->height_in_millimeters)};
    }
};

}  // namespace

std::shared_ptr<ScreenSource> makeDisplayScreenSource() {
    return std::make_shared<DisplayScreenSource>();
}
