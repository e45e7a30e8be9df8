#pragma once
// A tool button whose caption is laid on its side, turned a quarter turn
// counter-clockwise, as a face for vertical writing draws its characters
// in a horizontal line: "▲" shows as an arrow pointing left, "▼" right.
#include <QToolButton>

class TSidewaysButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
