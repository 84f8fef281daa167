#pragma once
// The script help window, one per process, a child of the editor's main
// window: the table of script functions, where a double-click copies
// "module.command()" to the clipboard for the script terminal.

#include <QDialog>

class QMainWindow;
class QModelIndex;
class QVBoxLayout;

namespace VqToolsFramework
{
    class ScriptTableView;

    class CScriptHelpDialog : public QDialog
    {
        Q_OBJECT
    public:
        //! Made on first use under the main window; null (with an assertion) when there is none.
        static CScriptHelpDialog* GetInstance();
        //! The host's main window, else the application's first top-level main window, else null.
        static QWidget* GetMainWindowOfCurrentApplication();

        explicit CScriptHelpDialog(QWidget* parent = nullptr);
        ~CScriptHelpDialog() override;

    public Q_SLOTS:
        void OnDoubleClick(const QModelIndex& index);

    private:
        struct Parts
        {
            QVBoxLayout* m_verticalLayout = nullptr;
            ScriptTableView* m_tableView = nullptr;
        };
        Parts* m_parts = nullptr;

        static inline CScriptHelpDialog* s_instance = nullptr;
    };
} // namespace VqToolsFramework
