#pragma once
// A collapsible panel: a header with an expander and a title, a content
// widget under it, optionally a secondary section (a second header with its own
// expander and content) and a list of notifications. The card keeps the
// selection and drag-and-drop states its owner needs; the style sheets select
// on its "selected" and "expanded" properties, re-applied on every change. The
// card owns its content widgets and notifications. GUI thread only.

#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QSize>
#include <QVector>

class QPushButton;
class QSettings;
class QStyleOption;
class QVBoxLayout;

namespace VqQtComponents
{
    class CardHeader;
    class Style;

    //! One notification row: an icon, a rich-text message that may hold links, and features.
    class CardNotification : public QFrame
    {
        Q_OBJECT
    public:
        CardNotification(QWidget* parent, const QString& title, const QIcon& icon, QSize iconSize);

        //! Appends the widget under the message; the notification becomes its parent.
        void addFeature(QWidget* feature);
        QPushButton* addButtonFeature(const QString& text);

    private:
        QVBoxLayout* m_featureLayout;
    };

    class Card : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(bool selected READ isSelected WRITE setSelected NOTIFY selectedChanged)
        Q_PROPERTY(bool expanded READ isExpanded WRITE setExpanded NOTIFY expandStateChanged)
    public:
        struct Config
        {
            int toolTipPaddingInPixels;
            int headerIconSizeInPixels;
            int rootLayoutSpacing;
            QString warningIcon;
            QSize warningIconSize;
            double disabledIconAlpha;
        };
        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        //! Cards and card headers take the record; false for anything else.
        static bool polish(Style* style, QWidget* widget, const Config& config);
        static bool unpolish(Style* style, QWidget* widget, const Config& config);
        //! Disabled header icons at a fraction of their opacity; menu buttons never grey out;
        //! a null pixmap for anything else.
        static QPixmap generatedIconPixmap(
            QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option, const QWidget* widget, const Config& config);

        explicit Card(QWidget* parent = nullptr);
        explicit Card(CardHeader* header, QWidget* parent = nullptr);

        CardHeader* header() const;
        void setTitle(const QString& title);
        QString title() const;
        void setTitleToolTip(const QString& toolTip);
        void setSecondaryTitle(const QString& title);
        QString secondaryTitle() const;

        //! Deletes the current content widget and shows this one instead.
        void setContentWidget(QWidget* widget);
        QWidget* contentWidget() const;
        void setSecondaryContentWidget(QWidget* widget);
        QWidget* secondaryContentWidget() const;
        bool hasSecondaryContent() const;

        void setExpanded(bool expanded);
        bool isExpanded() const;
        void setSecondaryContentExpanded(bool expanded);
        bool isSecondaryContentExpanded() const;
        void setSelected(bool selected);
        bool isSelected() const;
        void setDragging(bool dragging);
        bool isDragging() const;
        void setDropTarget(bool dropTarget);
        bool isDropTarget() const;

        CardNotification* addNotification(const QString& message);
        void clearNotifications();
        int getNotificationCount() const;

        void hideFrame();
        void mockDisabledState(bool disabled);

        static void applyContainerStyle(Card* card);
        static void applySectionStyle(Card* card);

    Q_SIGNALS:
        void selectedChanged(bool selected);
        void expandStateChanged(bool expanded);
        void secondaryContentExpandStateChanged(bool expanded);
        void contextMenuRequested(const QPoint& position);

    private:
        void updateSecondaryContentVisibility();

        QVBoxLayout* m_mainLayout;
        QFrame* m_contentContainer;
        // Guarded: the owner of a content widget may delete it before the card does.
        QPointer<QWidget> m_contentWidget;
        QPointer<QWidget> m_secondaryContentWidget;
        QFrame* m_separator;
        QFrame* m_separatorContainer;
        CardHeader* m_header;
        CardHeader* m_secondaryHeader;
        QVBoxLayout* m_contentLayout;
        bool m_expanded = true;
        bool m_selected = false;
        bool m_dragging = false;
        bool m_dropTarget = false;
        bool m_mockDisabled = false;
        // Guarded: a notification may be dismissed by whoever holds it (its own button, say).
        QVector<QPointer<CardNotification>> m_notifications;
        QIcon m_warningIcon;
        QSize m_warningIconSize{ 24, 24 };
    };
} // namespace VqQtComponents
