#pragma once
// An application-wide filter that sends a starting mouse-wheel event to the
// widget under the cursor and, when that one does not take it, to its parents in
// turn, so lists scroll where the pointer is rather than where the focus is.
// The host installs it. A redirected event is not redirected again.
//
// GUI thread only.

#include <QObject>

namespace VqQtComponents
{
    class GlobalEventFilter : public QObject
    {
        Q_OBJECT
    public:
        explicit GlobalEventFilter(QObject* parent = nullptr);
        bool eventFilter(QObject* watched, QEvent* event) override;
    };
} // namespace VqQtComponents
