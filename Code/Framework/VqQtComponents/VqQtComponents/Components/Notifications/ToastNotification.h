#pragma once
// A toast: a small frameless pop-up with an icon, a title and an optional
// description that fades in, stays for its display time and fades out, and can
// be dismissed by a click. The editor's notification queue creates, places and
// de-duplicates them. It never takes the focus from the window the user works in.
//
// GUI thread only.

#include <QDialog>
#include <QPropertyAnimation>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

class QAbstractButton;
class QLabel;
class QToolButton;

namespace VqQtComponents
{
    enum class ToastType
    {
        Information = 0,
        Warning = 1,
        Error = 2,
        CustomIcon = 3,
    };

    struct ToastConfiguration
    {
        ToastConfiguration(ToastType type, const QString& title, const QString& description)
            : m_type(type)
            , m_titleText(title)
            , m_descriptionText(description)
        {
        }

        bool m_dismissOnClick = true;
        //! For the queue: show a duplicate anyway and close the one on screen.
        bool m_replaceShownDuplicate = false;
        ToastType m_type;
        QString m_titleText;
        QString m_descriptionText;
        QString m_iconPath;
        //! 0 draws a plain rectangle; otherwise a rounded, translucent window.
        int m_cornerRadius = 0;
        //! 0 keeps the toast until it is dismissed.
        std::chrono::milliseconds m_displayTime = std::chrono::milliseconds(5000);
        //! 0 or less shows and hides without fading.
        std::chrono::milliseconds m_fadeTime = std::chrono::milliseconds(250);
    };

    class ToastNotification : public QDialog
    {
        Q_OBJECT
    public:
        ToastNotification(QWidget* parent, const ToastConfiguration& configuration);
        ~ToastNotification() override;

        //! Right of the pointer, centred on it vertically.
        void ShowToastAtCursor();
        //! The anchor, a fraction of the toast's size, lands on the point. An anchor that gives no finite place
        //! leaves the toast where it is; a place beyond the farthest a widget can be is held there.
        void ShowToastAtPoint(const QPoint& point, const QPointF& anchorPoint);
        void UpdatePosition(const QPoint& point, const QPointF& anchorPoint);
        //! Same title and description; type, icon and timing are not compared.
        bool IsDuplicate(const ToastConfiguration& configuration) const;

        QLabel* titleLabel() const { return m_titleLabel; }
        QLabel* mainLabel() const { return m_mainLabel; }
        QToolButton* closeButton() const { return m_closeButton; }
        bool isFading() const { return m_fadeAnimation != nullptr; }
        //! Its time on screen is over and it is fading away: shown, but already seen.
        bool isFadingOut() const { return m_fadingOut; }

    Q_SIGNALS:
        void ToastNotificationHidden();
        void ToastNotificationInteraction();

    public Q_SLOTS:
        void StartTimer();
        void FadeOut();

        void setVisible(bool visible) override;
        void done(int result) override;

    protected:
        void showEvent(QShowEvent* event) override;
        void hideEvent(QHideEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        void buildForm();
        void startFade(qreal from, qreal to);
        //! Emits ToastNotificationHidden for a hiding that has ended.
        void announceHidden();

        QPointer<QPropertyAnimation> m_fadeAnimation;
        //! The close button while its click is delivered.
        QPointer<QAbstractButton> m_buttonInClick;
        ToastConfiguration m_configuration;
        bool m_closeOnClick;
        QTimer m_lifeSpan;
        int m_borderRadius;
        QLabel* m_iconLabel = nullptr;
        QLabel* m_titleLabel = nullptr;
        QLabel* m_mainLabel = nullptr;
        QToolButton* m_closeButton = nullptr;
        std::chrono::milliseconds m_fadeDuration;
        //! Inside a hiding of our own (hide, accept, reject): Qt goes on using the toast after its hide event, so the
        //! listeners, who may delete it, hear of the hiding once that is over.
        int m_hidingDepth = 0;
        bool m_hiddenToAnnounce = false;
        bool m_fadingOut = false;
    };
} // namespace VqQtComponents
