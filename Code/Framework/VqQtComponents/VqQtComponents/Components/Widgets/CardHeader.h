#pragma once
// The title strip of a card: an expander check box, an optional icon, the
// title and, at the right, a warning icon, a help button and a context-menu
// button, with a thin coloured underline below. Gestures are reported as
// signals; the warning, read-only and content-modified states are Qt
// properties the style sheets select on, and the sheet is re-applied whenever
// one changes. Every header renders its icons at one shared size.
// GUI thread only.

#include <QFrame>
#include <QIcon>
#include <QLabel>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace VqQtComponents
{
    class ElidingLabel;

    namespace Internal
    {
        class RectangleWidget;

        //! An icon label that reports clicks while it is clickable and lets them pass otherwise.
        class ClickableIconLabel : public QLabel
        {
            Q_OBJECT
        public:
            explicit ClickableIconLabel(QWidget* parent = nullptr);

            void SetClickable(bool clickable);
            bool GetClickable() const;

        Q_SIGNALS:
            void clicked(const QPoint& position);

        protected:
            void mouseReleaseEvent(QMouseEvent* event) override;

        private:
            bool m_clickable = false;
        };
    } // namespace Internal

    class CardHeader : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(bool warning READ isWarning WRITE setWarning NOTIFY warningChanged)
        Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly NOTIFY readOnlyChanged)
        Q_PROPERTY(bool contentModified READ isContentModified WRITE setContentModified NOTIFY contentModifiedChanged)
    public:
        enum class ContextMenuIcon
        {
            Standard = 0,
            Plus = 1,
        };

        explicit CardHeader(QWidget* parent = nullptr);

        void setTitle(const QString& text);
        QString title() const;
        void setTitleToolTip(const QString& toolTip);
        void setFilter(const QString& filter);
        void refreshTitle();
        void setTitleProperty(const char* name, const QVariant& value);
        ElidingLabel* titleLabel() const;

        void setIcon(const QIcon& icon);
        void setIconOverlay(const QIcon& icon);
        void setIconClickable(bool clickable);
        bool isIconClickable() const;
        void setWarningIcon(const QIcon& icon);

        void setWarning(bool warning);
        bool isWarning() const;
        void setReadOnly(bool readOnly);
        bool isReadOnly() const;
        void setContentModified(bool modified);
        bool isContentModified() const;

        void setExpandable(bool expandable);
        bool isExpandable() const;
        void setExpanded(bool expanded);
        bool isExpanded() const;

        void setHasContextMenu(bool hasContextMenu);
        void setContextMenuIcon(ContextMenuIcon icon);
        //! The help button shows while the address is not empty; a click opens it only when it is an http or https address.
        void setHelpURL(const QString& url);
        void clearHelpURL();
        QString helpURL() const;
        //! Shown only for a valid colour that is not fully transparent.
        void setUnderlineColor(const QColor& color);
        //! Disables the icon and the title only, so the buttons keep working.
        void mockDisabledState(bool disabled);
        //! Renders the icons again at the current shared size.
        void configSettingsChanged();

        static void applyContainerStyle(CardHeader* header);
        static void applySectionStyle(CardHeader* header);
        static bool isCardHeaderMenuButton(const QWidget* widget);
        static bool isCardHeaderIcon(const QWidget* widget);
        static int defaultIconSize();
        //! Takes effect at each header's next icon update.
        static void setIconSize(int size);

    Q_SIGNALS:
        void contextMenuRequested(const QPoint& position);
        void expanderChanged(bool expanded);
        void warningChanged(bool warning);
        void readOnlyChanged(bool readOnly);
        void contentModifiedChanged(bool modified);
        void iconLabelClicked(const QPoint& position);

    protected:
        void mouseDoubleClickEvent(QMouseEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;

    private:
        void updateIconLabel();
        void updateWarningPixmap();
        void triggerContextMenuUnderButton();
        void triggerHelpButton();

        QVBoxLayout* m_mainLayout;
        QHBoxLayout* m_backgroundLayout;
        QFrame* m_backgroundFrame;
        QCheckBox* m_expanderButton;
        Internal::ClickableIconLabel* m_iconLabel;
        ElidingLabel* m_titleLabel;
        QLabel* m_warningLabel;
        QPushButton* m_contextMenuButton;
        QPushButton* m_helpButton;
        Internal::RectangleWidget* m_underline;
        bool m_warning = false;
        bool m_readOnly = false;
        bool m_modified = false;
        QIcon m_warningIcon;
        QIcon m_icon;
        QIcon m_iconOverlay;
        QString m_helpUrl;

        static int s_iconSize;
    };
} // namespace VqQtComponents
