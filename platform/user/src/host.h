#pragma once
// The Qt side: the widget that shows a top-level window and the object that
// wakes the GUI thread's message loop.
#include "internal.h"

#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace user::detail {

// Lives on the GUI thread; its events run sent messages and end waits.
class Pump : public QObject {
public:
    static Pump* Instance();
    void WakeSoon();
    // Ends a blocking wait after `ms` milliseconds (a timer falling due).
    void ArmTimer(DWORD ms);
    bool event(QEvent* e) override;

private:
    Pump();
    std::atomic<bool> pending_{false};
    QTimer timer_;
};

// Gives the application's windows the X screen's default colormap.
void UseDefaultColormaps(QGuiApplication* app);

// On an X display, looks at a window again a moment after it was minimised and
// restores it when the window manager left it on screen.
void ConfirmMinimized(HWND hwnd, QWidget* widget);

}  // namespace user::detail

class HostWidget : public QWidget {
public:
    explicit HostWidget(HWND hwnd);
    HWND hwnd() const { return hwnd_; }
    bool applyingGeometry = false;

    void DeliverMouse(UINT kind, QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    void DeliverKey(UINT kind, int qtKey, const QString& text, Qt::KeyboardModifiers mods, bool autoRepeat);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void changeEvent(QEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void leaveEvent(QEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    HWND hwnd_;
};
