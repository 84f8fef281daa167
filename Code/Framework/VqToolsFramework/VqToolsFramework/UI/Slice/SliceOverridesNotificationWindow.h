#pragma once
// A transient notice that slice overrides were saved or failed to save: a
// rounded, dark, translucent box with an icon and a message. It stays for five
// seconds (or until clicked), fades out in half a second, then hides, tells its
// manager it is gone and deletes itself. It also tells the manager when it is
// destroyed early (with its parent, say), so the manager never keeps a dangling
// window. UI thread only.

#include <QString>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QTimer;
class QToolButton;

namespace VqToolsFramework
{
    class SliceOverridesNotificationWindowForm;

    class SliceOverridesNotificationWindow : public QWidget
    {
        Q_OBJECT
    public:
        enum EType
        {
            Failure = 0,
            Success = 1,
        };

        static constexpr int DisplayMilliseconds = 5000;
        static constexpr int FadeMilliseconds = 500;

        SliceOverridesNotificationWindow(QWidget* parent, EType type, const QString& message);
        ~SliceOverridesNotificationWindow() override;

    signals:
        void RemoveNotificationWindow(SliceOverridesNotificationWindow* window);

    public slots:
        void IconPressed();
        void TimerTimeOut();
        void OpacityChanged(qreal opacity);
        void FadeOutFinished();

    protected:
        void paintEvent(QPaintEvent* event) override;
        void resizeEvent(QResizeEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;

    private:
        //! Fades the widget's contents from the background's alpha to nothing; returns the running animation.
        QPropertyAnimation* FadeOut(QWidget* widget);

        SliceOverridesNotificationWindowForm* m_ui = nullptr;
        QLabel* m_label = nullptr;
        QToolButton* m_iconButton = nullptr;
        QTimer* m_timer = nullptr;
        float m_opacity = 0.9f;
    };
} // namespace VqToolsFramework
