#pragma once
// Paints one asset browser entry per cell: in the first column a small
// thumbnail (or, with source-control badges on, the source's badge) and the
// display name, in the others the display path, elided to the cell with the
// search text highlighted. A finished inline rename becomes RenameEntry.

#include <QStyledItemDelegate>

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;

    class EntryDelegate : public QStyledItemDelegate
    {
        Q_OBJECT
    public:
        //! The model role whose value is the row's entry.
        static constexpr int EntryRole = Qt::UserRole + 100;

        explicit EntryDelegate(QWidget* parent = nullptr);
        ~EntryDelegate() override = default;

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

        void SetShowSourceControlIcons(bool showSourceControl) { m_showSourceControl = showSourceControl; }
        void SetShowFavoriteIcons(bool showFavoriteIcons) { m_showFavoriteIcons = showFavoriteIcons; }
        void SetSearchString(const QString& searchString) { m_searchString = searchString; }

        //! The width the picture takes.
        int DrawThumbnail(QPainter* painter, const QPoint& point, const QSize& size, const AssetBrowserEntry* entry) const;

        //! The entry behind the index; null when its role value holds none.
        static const AssetBrowserEntry* EntryOf(const QModelIndex& index);

    signals:
        void RenameEntry(const QString& value) const;

    protected:
        void PaintEntry(QPainter* painter, int column, const AssetBrowserEntry* entry, const QStyleOptionViewItem& option) const;
        //! Elides the text to the rectangle, highlights the search text and paints it.
        static void PaintText(QPainter* painter, const QString& text, const QString& highlight, const QStyleOptionViewItem& option,
            const QRect& rect);
        //! The pixmap scaled into the size, centred at the point.
        static void DrawCentred(QPainter* painter, const QPoint& point, const QSize& size, const QPixmap& pixmap);

        int m_iconSize;
        bool m_showSourceControl = false;
        bool m_showFavoriteIcons = false;
        QString m_searchString;
    };
} // namespace VqToolsFramework::AssetBrowser
