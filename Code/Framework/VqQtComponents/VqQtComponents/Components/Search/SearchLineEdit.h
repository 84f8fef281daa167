#pragma once
// A line edit for search boxes: a magnifier at its leading edge, an error
// state that the style shows (dynamic property "HasExternalError"), and an
// optional drop-down menu opened from the icon. Style sheets select it through
// its "class" property "SearchLineEdit".
//
// GUI thread only.

#include <QLineEdit>
#include <QMenu>
#include <QPointer>

class QAbstractButton;
class QAction;

namespace VqQtComponents
{
    class SearchLineEdit : public QLineEdit
    {
        Q_OBJECT
    public:
        explicit SearchLineEdit(QWidget* parent = nullptr);
        ~SearchLineEdit() override;

        bool errorState() const { return m_errorState; }
        //! Null keeps the magnifier; otherwise the icon becomes a drop-down that opens the menu.
        void setMenu(QMenu* menu);
        void setIconToolTip(const QString& toolTip);
        //! What the user typed: with an inline completion shown, the completion prefix.
        QString userInputText() const;
        QAction* searchAction() const { return m_searchAction; }

    Q_SIGNALS:
        void errorStateChanged(bool errorState);
        //! Null when the menu was dismissed.
        void menuEntryClicked(QAction* action);

    public Q_SLOTS:
        void setErrorState(bool errorState = true);

    private Q_SLOTS:
        void displayMenu();

    private:
        bool m_errorState = false;
        QAction* m_searchAction = nullptr;
        // Not owned: guarded, since the caller may delete its menu while the line edit lives.
        QPointer<QMenu> m_menu;
        //! The icon while the menu it opened is up.
        QPointer<QAbstractButton> m_buttonInClick;
    };
} // namespace VqQtComponents
