#include <VqToolsFramework/PythonTerminal/ScriptHelpDialog.h>

#include <VqToolsFramework/API/EditorWindowRequestBus.h>
#include <VqToolsFramework/PythonTerminal/ScriptHelpTable.h>

#include <VqCore/Debug/Report.h>

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    CScriptHelpDialog* CScriptHelpDialog::GetInstance()
    {
        if (s_instance)
        {
            return s_instance;
        }
        QWidget* mainWindow = GetMainWindowOfCurrentApplication();
        if (mainWindow == nullptr)
        {
            VQ_Assert(false, "Failed to find MainWindow.");
            return nullptr;
        }
        s_instance = new CScriptHelpDialog(mainWindow->window());
        // The parent owns it; forget it when the parent goes, so no dangling instance is handed out.
        QObject::connect(s_instance, &QObject::destroyed, []() { s_instance = nullptr; });
        return s_instance;
    }

    QWidget* CScriptHelpDialog::GetMainWindowOfCurrentApplication()
    {
        QWidget* mainWindow = nullptr;
        EditorWindowRequestBus::BroadcastResult(mainWindow, &EditorWindowRequests::GetEditorMainWindow);
        if (qobject_cast<QMainWindow*>(mainWindow))
        {
            return mainWindow;
        }
        for (QWidget* topLevel : QApplication::topLevelWidgets())
        {
            if (qobject_cast<QMainWindow*>(topLevel))
            {
                return topLevel;
            }
        }
        return nullptr;
    }

    CScriptHelpDialog::CScriptHelpDialog(QWidget* parent)
        : QDialog(parent)
        , m_parts(new Parts)
    {
        if (objectName().isEmpty())
        {
            setObjectName(QStringLiteral("ScriptDialog"));
        }
        resize(601, 551);
        m_parts->m_verticalLayout = new QVBoxLayout(this);
        m_parts->m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        m_parts->m_tableView = new ScriptTableView(this);
        m_parts->m_tableView->setObjectName(QStringLiteral("tableView"));
        m_parts->m_tableView->setFrameShape(QFrame::Box);
        m_parts->m_tableView->verticalHeader()->setVisible(false);
        m_parts->m_verticalLayout->addWidget(m_parts->m_tableView);

        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
        setWindowTitle(tr("Script Help"));
        setMinimumSize(480, 360);
        connect(m_parts->m_tableView, &QAbstractItemView::doubleClicked, this, &CScriptHelpDialog::OnDoubleClick);
    }

    CScriptHelpDialog::~CScriptHelpDialog()
    {
        delete m_parts;
    }

    void CScriptHelpDialog::OnDoubleClick(const QModelIndex& index)
    {
        if (index.row() < 0 || index.column() < 0)
        {
            return;
        }
        const QAbstractItemModel* model = index.model();
        const QString command = model->data(model->index(index.row(), 0)).toString();
        const QString module = model->data(model->index(index.row(), 1)).toString();
        const QString call = module + QStringLiteral(".") + command + QStringLiteral("()");
        QApplication::clipboard()->setText(call);
        setWindowTitle(QStringLiteral("Script Help (Copied \"%1\" to clipboard)").arg(call));
    }
} // namespace VqToolsFramework
