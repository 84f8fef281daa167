#pragma once
// A plain-text view for console and log output with its own context menu
// (copy, select all, delete, clear, find) whose shortcuts act while the view
// or a child has focus, bound to the console's action context for the
// lifetime of the view. Backspace always reaches the text, never a shortcut.

#include <QPlainTextEdit>
#include <QPointer>

class QAction;
class QMenu;

namespace VqToolsFramework
{
    class ConsoleTextEdit : public QPlainTextEdit
    {
        Q_OBJECT
        Q_PROPERTY(bool searchEnabled READ searchEnabled WRITE setSearchEnabled)
    public:
        explicit ConsoleTextEdit(QWidget* parent = nullptr);
        ~ConsoleTextEdit() override;

        //! Whether the "Find" entry is shown.
        bool searchEnabled();
        void setSearchEnabled(bool enabled);

        bool event(QEvent* event) override;

    signals:
        void searchBarRequested();

    private:
        void showContextMenu(const QPoint& position);

        QMenu* m_contextMenu = nullptr;
        QPointer<QAction> m_searchAction;
    };
} // namespace VqToolsFramework
