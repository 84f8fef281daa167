/*
 * Builds the context menu once, in the constructor, and keeps its entries in step with the text.
 * Each entry belongs to both the menu and the widget, so it answers to a click and to its
 * shortcut. Signals of the text edit switch entries on and off, while the find entry only emits
 * searchBarRequested and leaves the searching to whoever listens.
 */
#include <VqToolsFramework/UI/UICore/ConsoleTextEdit.h>

#include <VqToolsFramework/ActionManager/ActionContextWidgetHelpers.h>

#include <VqCore/Debug/Report.h>

#include <QKeyEvent>
#include <QMenu>
#include <QTextCursor>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* ConsoleActionContextIdentifier = "zeno.context.editor.console";
    } // namespace

    ConsoleTextEdit::ConsoleTextEdit(QWidget* parent)
        : QPlainTextEdit(parent)
        , m_contextMenu(new QMenu(this))
    {
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QPlainTextEdit::customContextMenuRequested, this, &ConsoleTextEdit::showContextMenu);

        const auto addEntry = [this](const QString& text, const QKeySequence& shortcut, bool enabled)
        {
            QAction* action = m_contextMenu->addAction(text);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            action->setShortcut(shortcut);
            action->setEnabled(enabled);
            // WidgetWithChildrenShortcut goes by the widgets an action belongs to, so without this
            // the shortcut would not act while the console has focus.
            addAction(action);
            return action;
        };
        // Entries that need text or a selection start disabled, as a new view has neither; the
        // signals connected below enable them.
        QAction* copy = addEntry(tr("&Copy"), QKeySequence::Copy, false);
        connect(copy, &QAction::triggered, this, &QPlainTextEdit::copy);
        QAction* selectAllEntry = addEntry(tr("Select &All"), QKeySequence::SelectAll, false);
        connect(selectAllEntry, &QAction::triggered, this, &QPlainTextEdit::selectAll);
        m_contextMenu->addSeparator();
        QAction* deleteEntry = addEntry(tr("Delete"), QKeySequence::Delete, false);
        // textCursor returns a copy, but its edits go to the shared document, so the cursor need
        // not be set back.
        connect(deleteEntry, &QAction::triggered, this, [this] { textCursor().removeSelectedText(); });
        QAction* clearEntry = addEntry(tr("Clear"), QKeySequence(tr("Ctrl+Shift+C")), false);
        connect(clearEntry, &QAction::triggered, this, &QPlainTextEdit::clear);
        m_searchAction = addEntry(tr("Find"), QKeySequence::Find, true);
        connect(m_searchAction, &QAction::triggered, this, &ConsoleTextEdit::searchBarRequested);

        // copyAvailable carries true when a selection appears and false when it goes, which suits
        // deleting as well as copying.
        connect(this, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);
        connect(this, &QPlainTextEdit::copyAvailable, deleteEntry, &QAction::setEnabled);
        connect(this, &QPlainTextEdit::textChanged, this, [this, clearEntry, selectAllEntry]
        {
            const bool hasText = document() != nullptr && !document()->isEmpty();
            clearEntry->setEnabled(hasText);
            selectAllEntry->setEnabled(hasText);
        });

        AssignWidgetToActionContextHelper(ConsoleActionContextIdentifier, this);
    }

    ConsoleTextEdit::~ConsoleTextEdit()
    {
        RemoveWidgetFromActionContextHelper(ConsoleActionContextIdentifier, this);
        // An entry of the menu may be what destroys the console, and the menu goes on with that key or click
        // once its action returns: it is taken out of the console and deleted back in the event loop.
        m_contextMenu->hide();
        // As a child, the menu would be deleted together with the console, before the deferred
        // deletion could take effect.
        m_contextMenu->setParent(nullptr);
        m_contextMenu->deleteLater();
    }

    bool ConsoleTextEdit::searchEnabled()
    {
        if (m_searchAction == nullptr)
        {
            VQ_Assert(false, "Search action is missing.");
            return false;
        }
        return m_searchAction->isVisible();
    }

    void ConsoleTextEdit::setSearchEnabled(bool enabled)
    {
        if (m_searchAction == nullptr)
        {
            VQ_Assert(false, "Search action is missing.");
            return;
        }
        m_searchAction->setVisible(enabled);
    }

    bool ConsoleTextEdit::event(QEvent* event)
    {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead
        // of matching it against shortcuts.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Backspace))
        {
            event->accept();
            return true;
        }
        return QPlainTextEdit::event(event);
    }

    void ConsoleTextEdit::showContextMenu(const QPoint& position)
    {
        m_contextMenu->exec(mapToGlobal(position));
    }
} // namespace VqToolsFramework
