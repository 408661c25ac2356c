// The window a video renderer draws into.
#include "video_window.h"
#include <algorithm>
#include <mutex>
#include "user/wingdi.h"
#include "user/winuser.h"

namespace dshow::filters {

// What the window procedure and the renderer share; the window keeps it alive until
// it is destroyed, whichever of the two goes first.
struct VideoWindow::Shared {
    // Guards the fields below, which are used by the window's thread and by the renderer's
    // callers. It is not recursive, so the calls that create, move, show or destroy the window,
    // which send it messages, are made without holding it.
    std::mutex lock;
    HWND hwnd = nullptr;
    // Set only after a window was created for this owner, so a failed attempt leaves it 0 and the
    // next Place with the same owner tries again.
    OAHWND owner = 0;
    std::thread::id thread;  // the window's thread
    VideoPlacement placement;
    VideoLayout layout;
    Picture picture;
};

namespace {

const char kClassName[] = "LumetraVideoRenderer";
const UINT kApplyPlacement = WM_APP + 0x2A1;

using SharedPtr = std::shared_ptr<VideoWindow::Shared>;

// The holder is a heap-allocated shared_ptr kept in the window's user data. It is null until Place
// stores it and again after WM_NCDESTROY clears it.
SharedPtr* HolderOf(HWND hwnd) { return reinterpret_cast<SharedPtr*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)); }

// Scales the layout to the client area, then fits the picture. With the full layout and
// keepAspect, a 320 x 180 picture in an 800 x 600 client gets h = 450 and y = 75, so the result is
// {0, 75, 800, 525}. A 240 x 320 picture would need h = 1066, so h becomes 600, w 450 and x 175.
RECT PictureRect(const RECT& client, const VideoLayout& layout, int width, int height) {
    const LONG cw = client.right - client.left, ch = client.bottom - client.top;
    RECT area{client.left + cw * layout.relative.left / 10000, client.top + ch * layout.relative.top / 10000,
              client.left + cw * layout.relative.right / 10000, client.top + ch * layout.relative.bottom / 10000};
    if (!layout.keepAspect || width <= 0 || height <= 0) return area;
    const LONG aw = area.right - area.left, ah = area.bottom - area.top;
    // The widest picture of the frame's shape that fits, centred.
    LONG w = aw, h = static_cast<LONG>(static_cast<int64_t>(aw) * height / width);
    if (h > ah) {
        h = ah;
        w = static_cast<LONG>(static_cast<int64_t>(ah) * width / height);
    }
    LONG x = area.left + (aw - w) / 2, y = area.top + (ah - h) / 2;
    return RECT{x, y, x + w, y + h};
}

// Must run on the window's thread. The flags and SW_SHOWNA leave the stacking order, the
// activation and the focus as they are.
void ApplyPlacement(HWND hwnd, const VideoPlacement& p) {
    SetWindowPos(hwnd, nullptr, p.left, p.top, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, p.visible ? SW_SHOWNA : SW_HIDE);
}

void Paint(HWND hwnd, VideoWindow::Shared& shared) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT client{};
    GetClientRect(hwnd, &client);
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // Held until the drawing is done, because StretchDIBits reads the pixels straight from the
    // shared picture; a Show on another thread waits here instead of swapping them away.
    std::lock_guard<std::mutex> guard(shared.lock);
    const Picture& pic = shared.picture;
    if (pic.width <= 0 || pic.height <= 0) FillRect(dc, &client, black);
    if (pic.width > 0 && pic.height > 0) {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = pic.width;
        bmi.bmiHeader.biHeight = -pic.height;  // top row first
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        RECT r = PictureRect(client, shared.layout, pic.width, pic.height);
        // Black bars around the picture; the picture covers the rest.
        const RECT bars[4] = {{client.left, client.top, client.right, r.top},
                              {client.left, r.bottom, client.right, client.bottom},
                              {client.left, r.top, r.left, r.bottom},
                              {r.right, r.top, client.right, r.bottom}};
        // For a picture at {0, 75, 800, 525} in an 800 x 600 client, the top and bottom bars are
        // 75 high and the side bars have no width, so they are skipped.
        for (const RECT& bar : bars)
            if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, pic.width, pic.height,
                      pic.bgra.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null for the messages sent while CreateWindowEx is still running, so each use below checks
    // it.
    SharedPtr* holder = HolderOf(hwnd);
    switch (msg) {
        case WM_PAINT:
            if (holder) {
                Paint(hwnd, **holder);
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            return 1;  // the paint covers every pixel
        case kApplyPlacement:
            if (holder) {
                VideoPlacement p;
                {
                    // Reads the newest placement instead of one carried by the message, so several
                    // queued messages all end at the latest request. The lock is released before
                    // the window is moved.
                    std::lock_guard<std::mutex> guard((*holder)->lock);
                    p = (*holder)->placement;
                }
                ApplyPlacement(hwnd, p);
            }
            return 0;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        // The last message a window gets. Dropping the holder here releases the window's share of
        // the state, which may be the final one if the VideoWindow is already gone.
        case WM_NCDESTROY:
            SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
            delete holder;
            break;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterWindowClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS wc{};
        // The picture is scaled to the client area, so a change of size has to redraw all of it,
        // not just the newly exposed strip.
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = WindowProc;
        wc.lpszClassName = kClassName;
        RegisterClass(&wc);
    });
}

}  // namespace

VideoWindow::VideoWindow() : m_shared(std::make_shared<Shared>()) {}

VideoWindow::~VideoWindow() { Destroy(); }

bool VideoWindow::HasWindow() {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->hwnd != nullptr;
}

// Clears the handle under the lock first, so later calls find no window even while a posted
// WM_CLOSE is still waiting. Calling it without a window does nothing.
void VideoWindow::Destroy() {
    HWND hwnd;
    bool mine;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        hwnd = m_shared->hwnd;
        mine = m_shared->thread == std::this_thread::get_id();
        m_shared->hwnd = nullptr;
        m_shared->owner = 0;
    }
    if (!hwnd) return;
    // Only the window's own thread may destroy it; another thread asks it to close.
    if (mine) DestroyWindow(hwnd);
    else PostMessage(hwnd, WM_CLOSE, 0, 0);
}

void VideoWindow::Place(const VideoPlacement& placement) {
    bool newOwner;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->placement = placement;
        // A window can also vanish together with its owner; IsWindow notices the dead handle and a
        // new window is made even though the owner value is unchanged.
        newOwner = m_shared->owner != placement.owner || (m_shared->hwnd && !IsWindow(m_shared->hwnd));
    }
    if (newOwner) {
        Destroy();
        HWND owner = reinterpret_cast<HWND>(placement.owner);
        if (!owner || !IsWindow(owner)) return;
        RegisterWindowClass();
        // The calling thread becomes the window's thread and must pump its messages. The window
        // starts hidden, as WS_VISIBLE is not given, and ApplyPlacement below shows it if asked.
        HWND hwnd = CreateWindowEx(0, kClassName, "ActiveMovie Window", WS_CHILD | WS_CLIPSIBLINGS, placement.left,
                                   placement.top, placement.width, placement.height, owner, nullptr, nullptr, nullptr);
        if (!hwnd) return;
        // Stored before the handle is published in m_shared, so a repaint requested by another
        // thread finds its holder.
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new SharedPtr(m_shared)));
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->hwnd = hwnd;
        m_shared->owner = placement.owner;
        m_shared->thread = std::this_thread::get_id();
    }
    HWND hwnd;
    bool mine;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        hwnd = m_shared->hwnd;
        mine = m_shared->thread == std::this_thread::get_id();
    }
    if (!hwnd) return;
    if (mine) ApplyPlacement(hwnd, placement);
    else PostMessage(hwnd, kApplyPlacement, 0, 0);
}

void VideoWindow::SetLayout(const VideoLayout& layout) {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    m_shared->layout = layout;
}

void VideoWindow::Repaint() {
    HWND hwnd;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        hwnd = m_shared->hwnd;
    }
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

// Swaps instead of copying, so the caller gets the previous picture back in its argument. If
// several frames arrive before the window paints, only the last is drawn.
void VideoWindow::Show(Picture& picture) {
    HWND hwnd;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        std::swap(m_shared->picture, picture);
        hwnd = m_shared->hwnd;
    }
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace dshow::filters
