#pragma once
// Paints and sizes rich-text log messages (the line's rich-text role, 257) as
// HTML, and turns a message cell into a selectable label whose links can be
// clicked: a click travels label, delegate, view and panel as onLinkActivated.
// Other columns, and plain-text messages, are left to the styled delegate.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QStyledItemDelegate>

class QTextDocument;

namespace VqToolsFramework::LogPanel
{
    class LogPanelItemDelegate : public QStyledItemDelegate
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(LogPanelItemDelegate, VQ::SystemAllocator)

        LogPanelItemDelegate(QWidget* owningView, int messageColumn);

        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        void setEditorData(QWidget* editor, const QModelIndex& index) const override;
        void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
        void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;

    Q_SIGNALS:
        void onLinkActivated(const QString& link);

    private:
        bool IsRichMessage(const QModelIndex& index) const;
        static void LayOut(QTextDocument& document, const QString& html, const QStyleOptionViewItem& option);

        QWidget* m_owningView;
        int m_messageColumn;
    };
} // namespace VqToolsFramework::LogPanel
