#pragma once
// The window-decoration button of title bars and dock tab bars: close,
// maximize/restore and minimize. It follows the maximized state of the window
// it was made in (style classes "maximize"/"restore" and the tooltip), reports
// clicks with its type, and is painted by the style through drawDockBarButton
// with the colours of "DockBarButtonConfig.ini".
//
// GUI thread only.

#include <QColor>
#include <QPointer>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QToolButton>

class QPainter;
class QStyle;
class QStyleOptionComplex;

namespace VqQtComponents
{
    class DockBarButton : public QToolButton
    {
        Q_OBJECT
        Q_PROPERTY(WindowDecorationButton buttonType READ buttonType)
    public:
        enum WindowDecorationButton
        {
            CloseButton = 0,
            MaximizeButton = 1,
            MinimizeButton = 2,
            //! A separator entry: rows of buttons draw a divider widget for it.
            DividerButton = 3,
        };
        Q_ENUM(WindowDecorationButton)

        struct Config
        {
            int buttonIconSize;
            int defaultButtonMargin;
            int menuIndicatorWidth;
            QString menuIndicatorIcon;
            QSize menuIndicatorIconSize;
            QColor hoverBackgroundColor;
            QColor closeHoverBackgroundColor;
            QColor selectedBackgroundColor;
            QColor closeSelectedBackgroundColor;
        };

        DockBarButton(WindowDecorationButton buttonType, QWidget* parent = nullptr, bool darkStyle = false);

        WindowDecorationButton buttonType() const { return m_buttonType; }

        //! Classes "maximize" or "restore" and the matching tooltip, from the window's state.
        void SetMaximizeRestoreButton();

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        //! Paints hover/pressed backgrounds and the icon of a DockBarButton; false for any
        //! other widget or option, and the style then draws the control itself.
        static bool drawDockBarButton(const QStyle* style, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget, const Config& config);

    Q_SIGNALS:
        void buttonPressed(const DockBarButton::WindowDecorationButton& type);

    public Q_SLOTS:
        void handleButtonClick();

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        WindowDecorationButton m_buttonType;
        bool m_isDarkStyle;
        QPointer<QWidget> m_watchedWindow;
    };
} // namespace VqQtComponents

Q_DECLARE_METATYPE(VqQtComponents::DockBarButton::WindowDecorationButton)
