#pragma once
// The window a video renderer draws into: a child of the owner window set through
// IVideoWindow::put_Owner, placed and shown as the renderer's settings say. Frames
// arrive on the streaming thread and are painted on the window's own thread.
#include <memory>
#include <thread>
#include "picture_convert.h"

namespace dshow::filters {

struct VideoPlacement {
    OAHWND owner = 0;
    LONG left = 0, top = 0, width = 0, height = 0;
    bool visible = false;
};

// Where the picture goes inside the window.
struct VideoLayout {
    RECT relative{0, 0, 10000, 10000};  // ten-thousandths of the window's client area
    bool keepAspect = false;            // letter-box instead of stretching
};

class VideoWindow {
public:
    VideoWindow();
    ~VideoWindow();
    VideoWindow(const VideoWindow&) = delete;
    VideoWindow& operator=(const VideoWindow&) = delete;

    // Creates, moves, shows or hides the window; a new owner gets a new window and no
    // owner (or one that is not a window) none.
    void Place(const VideoPlacement& placement);
    void SetLayout(const VideoLayout& layout);
    // Paints the last picture again (after a layout change).
    void Repaint();
    bool HasWindow();
    // Takes the picture and asks for a repaint; any thread.
    void Show(Picture& picture);

    struct Shared;

private:
    void Destroy();
    std::shared_ptr<Shared> m_shared;
};

}  // namespace dshow::filters
