#pragma once
// The popup of an asset field's completer: a list whose second column, the
// names with the typed text marked, is painted as rich text, and whose hovered
// row gets a translucent white band under the text. Every row is 20 pixels
// high whatever the font. UI thread only.

#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>

namespace VqToolsFramework
{
    //! Paints an item's text as rich text.
    class AssetCompleterDelegate : public QStyledItemDelegate
    {
    public:
        explicit AssetCompleterDelegate(QObject* parent = nullptr);

        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

        static const QColor m_hoverColor;
    };

    class AssetCompleterListView : public QListView
    {
        Q_OBJECT
    public:
        explicit AssetCompleterListView(QWidget* parent = nullptr);
        ~AssetCompleterListView() override;

        //! Makes the first row current, so that Return can commit it.
        void SelectFirstItem();

    private:
        AssetCompleterDelegate* m_delegate = nullptr;
    };
} // namespace VqToolsFramework
