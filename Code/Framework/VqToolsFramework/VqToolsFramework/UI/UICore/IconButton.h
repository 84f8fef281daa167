#pragma once
// A push button that paints only its icon, scaled down to fit with its aspect
// ratio kept and centred, and a highlighted picture while the mouse is over
// the enabled button: the highlighted icon when one is set, otherwise a
// lightened copy of the icon. Both pictures are made again only when an icon
// or the size changes.

#include <QIcon>
#include <QPixmap>
#include <QPushButton>

namespace VqToolsFramework
{
    class IconButton : public QPushButton
    {
        Q_OBJECT
        Q_PROPERTY(QIcon highlightedIcon READ highlightedIcon WRITE setHighlightedIcon)
    public:
        explicit IconButton(QWidget* parent = nullptr);

        QIcon highlightedIcon() const;
        void setHighlightedIcon(const QIcon& icon);

    protected:
        void enterEvent(QEvent* event) override;
        void leaveEvent(QEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        // One key per icon: a sum of the two would miss a swap of the icons.
        qint64 m_iconCacheKey = 0;
        qint64 m_highlightedIconCacheKey = 0;
        QSize m_iconCacheSize{ -1, -1 };
        QPixmap m_iconPixmap;
        QPixmap m_highlightedPixmap;
        QIcon m_highlightedIcon;
        bool m_mouseOver = false;
    };
} // namespace VqToolsFramework
