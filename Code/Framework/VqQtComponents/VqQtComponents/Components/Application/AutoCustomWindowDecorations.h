#pragma once
// Gives newly shown top-level windows the library's own frame and title bar: an
// event filter on the application that, on a window's first show, puts the window
// into a new WindowDecorationWrapper as its guest. Frameless windows, pop-ups,
// tool windows, dock widgets, file dialogs, wrappers and windows marked
// "HasNoWindowDecorations" keep the frame they have.
//
// Mode 0 wraps nothing, mode 1 (the default) only message boxes and input
// dialogs, mode 2 every window that qualifies. GUI thread only.

#include <QObject>

namespace VqQtComponents
{
    class AutoCustomWindowDecorations : public QObject
    {
        Q_OBJECT
    public:
        //! Installs itself on the application; mode 1.
        explicit AutoCustomWindowDecorations(QObject* parent = nullptr);

        void setMode(int mode) { m_mode = mode; }
        int mode() const { return m_mode; }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        bool shouldWrap(QWidget* widget) const;
        void wrap(QWidget* widget);

        int m_mode = 1;
    };
} // namespace VqQtComponents
