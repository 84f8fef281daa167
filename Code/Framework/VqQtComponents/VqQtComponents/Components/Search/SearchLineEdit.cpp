#include <VqQtComponents/Components/Search/SearchLineEdit.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/ButtonInClick.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <QAction>
#include <QCompleter>
#include <QIcon>
#include <QVariant>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

namespace VqQtComponents
{
    namespace
    {
        //! Marks an action whose icon was in its click when a new menu replaced it.
        constexpr const char* RetiredInClick = "vqRetiredInClick";

        //! Removes the actions, and with them their icons, as it is deleted: not parented to the line edit, so that
        //! it never runs inside the line edit's own destruction.
        class RetiredIcons : public QObject
        {
        public:
            RetiredIcons(QLineEdit* edit, const QList<QAction*>& actions)
                : m_edit(edit)
            {
                for (QAction* action : actions)
                {
                    m_actions.append(action);
                }
            }

            ~RetiredIcons() override
            {
                for (const QPointer<QAction>& action : m_actions)
                {
                    if (m_edit && action)
                    {
                        m_edit->removeAction(action);
                    }
                }
            }

        private:
            QPointer<QLineEdit> m_edit;
            QList<QPointer<QAction>> m_actions;
        };
    } // namespace

    SearchLineEdit::SearchLineEdit(QWidget* parent)
        : QLineEdit(parent)
    {
        setProperty("class", QStringLiteral("SearchLineEdit"));
        Style::initializeResources();
        m_searchAction = new QAction(QIcon(QStringLiteral(":/stylesheet/img/search.svg")), QString(), this);
        m_searchAction->setEnabled(false);
        addAction(m_searchAction, QLineEdit::LeadingPosition);
    }

    SearchLineEdit::~SearchLineEdit()
    {
        ButtonInClick::releaseWithOwner(m_buttonInClick, this);
    }

    void SearchLineEdit::setErrorState(bool errorState)
    {
        if (errorState == m_errorState)
        {
            return;
        }
        m_errorState = errorState;
        LineEdit::setExternalError(this, errorState);
        Q_EMIT errorStateChanged(errorState);
    }

    void SearchLineEdit::setMenu(QMenu* menu)
    {
        if (!menu)
        {
            return;
        }
        m_menu = menu;
        QAction* previous = m_searchAction;
        auto* iconInClick = qobject_cast<QToolButton*>(m_buttonInClick.data());
        if (iconInClick && iconInClick->defaultAction() == previous)
        {
            // The line edit deletes an action's icon as the action is removed. The owner may give a new menu in answer
            // to a choice, while the icon that opened the old one is still in its click: that icon is hidden now and
            // removed once its click is over (see displayMenu). Not by a timer: the owner may ask the user something
            // after this, and a timer fires inside that question's event loop, under the click.
            previous->setVisible(false);
            previous->setProperty(RetiredInClick, true);
        }
        else
        {
            removeAction(previous);
        }
        m_searchAction = new QAction(QIcon(QStringLiteral(":/stylesheet/img/16x16/Search_more.png")), QString(), this);
        m_searchAction->setEnabled(true);
        addAction(m_searchAction, QLineEdit::LeadingPosition);
        connect(m_searchAction, &QAction::triggered, this, &SearchLineEdit::displayMenu);
    }

    void SearchLineEdit::displayMenu()
    {
        if (!m_menu)
        {
            return;
        }
        // The menu runs its own event loop, inside which the line edit may be deleted: a deleted line edit
        // reports nothing. The icon that opened it is still in its click then, and must outlive it.
        QAbstractButton* icon = nullptr;
        for (QToolButton* button : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        {
            icon = button->defaultAction() == m_searchAction ? button : icon;
        }
        // The choice is reported inside the click as well: a listener may delete the line edit or give it a new menu.
        const QPointer<SearchLineEdit> self(this);
        ButtonInClick::run(m_buttonInClick, icon, this, [this, &self] {
            QAction* chosen = m_menu->exec(mapToGlobal(QPoint(0, height() - 1)));
            if (self)
            {
                Q_EMIT menuEntryClicked(chosen);
            }
        });
        if (!self || m_buttonInClick)
        {
            // Gone, or an outer click is still under way: that one's end removes the icons.
            return;
        }
        QList<QAction*> retired;
        for (QAction* action : actions())
        {
            if (action->property(RetiredInClick).toBool())
            {
                retired.append(action);
            }
        }
        if (!retired.isEmpty())
        {
            // Posted from inside the icon's click, a deferred delete runs once control is back in the event loop that
            // delivered the click, and in no loop nested inside it.
            (new RetiredIcons(this, retired))->deleteLater();
        }
    }

    void SearchLineEdit::setIconToolTip(const QString& toolTip)
    {
        m_searchAction->setToolTip(toolTip);
    }

    QString SearchLineEdit::userInputText() const
    {
        const QString line = text();
        const QCompleter* complete = completer();
        if (complete && !line.isEmpty() && complete->currentCompletion().compare(line, Qt::CaseInsensitive) == 0)
        {
            return complete->completionPrefix();
        }
        return line;
    }
} // namespace VqQtComponents
