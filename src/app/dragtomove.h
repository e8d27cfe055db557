#pragma once
class QMouseEvent;
class QWidget;

// Drag-to-move for a frameless top-level window: a left-button press on a
// part that no control takes starts a drag, moves follow the pointer's
// travel, and the release of any button ends it. The main window and the
// format dialog each keep their own state.
class DragToMove {
public:
    bool Flag = false;
    int mouse_x = 0, mouse_y = 0;   // pointer's global position at the press
    int origin_x = 0, origin_y = 0; // window's position at the press

    void dragPress(QWidget *window, QMouseEvent *event);
    void dragMove(QWidget *window, QMouseEvent *event);
    void dragRelease();
};
