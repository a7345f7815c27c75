#include "link_label.h"

#include <QMouseEvent>

namespace ostrel {

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that ends outside the label is no click, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace ostrel
