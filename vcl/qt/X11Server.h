#pragma once
// The X server connection of the images' shared-memory path
// (X11SharedImage.h), shared with the tests' read-back of a window
// (testing/X11Read.h), which must ask on the connection the puts went by.

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace vcl::detail::x11 {

/// An xcb reply, freed with its holder.
template <class T>
std::unique_ptr<T, decltype(&std::free)> owned(T* reply)
{
    return {reply, &std::free};
}

// A connection of our own to the server Qt's windows are on (xcb opens the
// same display Qt did): the puts and their replies never wake Qt's event
// reader thread, and a reply may wait in our socket until we want it.
class Server {
public:
    Server();
    ~Server() { xcb_disconnect(connection_); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Connected() const { return screen_ != nullptr; }
    xcb_connection_t* Connection() const { return connection_; }
    const xcb_screen_t& Screen() const { return *screen_; }
    xcb_gcontext_t Context() const { return context_; }

    /// Makes sure the server knows the window before we draw into it: Qt
    /// may still hold the request that made it.
    void AfterQt() const
    {
        if (qt_)
            xcb_flush(qt_);
    }

    /// Nothing selects events on our connection, so only errors arrive
    /// there (a window gone before its last put): nobody waits for them.
    void DropErrors() const
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

private:
    xcb_connection_t* connection_ = nullptr;
    int screenNumber_ = 0;
    const xcb_screen_t* screen_ = nullptr;
    xcb_gcontext_t context_ = 0;
    xcb_connection_t* qt_ = nullptr;
};

/// The one connection, opened on first use.
Server& server();

} // namespace vcl::detail::x11
