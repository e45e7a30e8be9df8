/*
 * Draws the style's tool button panel with no caption, then draws the caption rotated a quarter
 * turn counter-clockwise about the button's centre.
 */
#include "SidewaysButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

void TSidewaysButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The panel as the style draws it, without the caption.
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    painter.translate(rect().center() + QPointF(0.5, 0.5));
    painter.rotate(-90);
    // Sides swap once turned: a 20-by-80 button gets an 80-by-20 text box centred on the origin.
    const QRect turned(-height() / 2, -width() / 2, height(), width());
    painter.setPen(option.palette.color(QPalette::ButtonText));
    painter.drawText(turned, Qt::AlignCenter, caption);
}
