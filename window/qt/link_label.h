// A label that acts as a link: it reports a click of the left mouse button.
#pragma once

#include <QLabel>

namespace ostrel {

class LinkLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

}  // namespace ostrel
