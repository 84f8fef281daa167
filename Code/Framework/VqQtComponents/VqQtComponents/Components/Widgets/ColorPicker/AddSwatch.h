#pragma once
// The add button of a palette view: a framed cell with a plus icon, greyed while
// disabled, that reports clicks and Space or Select key releases.

#include <QFrame>
#include <QIcon>

namespace VqQtComponents::Internal
{
    class AddSwatch : public QFrame
    {
        Q_OBJECT
    public:
        explicit AddSwatch(QWidget* parent = nullptr);

    Q_SIGNALS:
        void clicked();

    protected:
        void mouseReleaseEvent(QMouseEvent* event) override;
        void keyReleaseEvent(QKeyEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        QIcon m_icon;
        QSize m_iconSize = QSize(16, 16);
    };
} // namespace VqQtComponents::Internal
