#include <VqToolsFramework/PythonTerminal/ScriptTermDialog.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/API/EditorPythonConsoleInterface.h>
#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ViewPaneSettings.h>
#include <VqToolsFramework/PythonTerminal/ScriptHelpDialog.h>
#include <VqToolsFramework/UI/UICore/ConsoleTextEdit.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/ScrollBar.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    namespace
    {
        const char* const DocumentationAddress = "https://docs.vantor-zeno.org/scripting/python/";

        //! A message view need not end at a zero byte: it is read up to its own length and no further.
        QString TextOf(VQStd::string_view view)
        {
            return view.data() ? QString::fromUtf8(view.data(), static_cast<int>(view.size())) : QString();
        }
    } // namespace

    CScriptTermDialog::CScriptTermDialog(QWidget* parent)
        : QWidget(parent)
        , m_ui(new Parts)
    {
        if (objectName().isEmpty())
        {
            setObjectName(QStringLiteral("CScriptTermDialog"));
        }
        resize(678, 300);
        m_ui->m_verticalLayout = new QVBoxLayout(this);
        m_ui->m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        m_ui->m_verticalLayout->setSpacing(0);
        m_ui->m_verticalLayout->setContentsMargins(0, 0, 0, 0);
        m_ui->m_output = new ConsoleTextEdit(this);
        m_ui->m_output->setObjectName(QStringLiteral("SCRIPT_OUTPUT"));
        m_ui->m_output->setReadOnly(true);
        m_ui->m_output->setSearchEnabled(false);
        m_ui->m_horizontalLayout = new QHBoxLayout();
        m_ui->m_horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        m_ui->m_helpButton = new QToolButton(this);
        m_ui->m_helpButton->setObjectName(QStringLiteral("SCRIPT_HELP"));
        InitToolsFrameworkResources();
        m_ui->m_helpButton->setIcon(QIcon(QStringLiteral(":/stylesheet/img/UI20/Info.svg")));
        m_ui->m_helpButton->setText(tr("?"));
        m_ui->m_docsButton = new QToolButton(this);
        m_ui->m_docsButton->setObjectName(QStringLiteral("SCRIPT_DOCS"));
        m_ui->m_docsButton->setIcon(QIcon(QStringLiteral(":/stylesheet/img/UI20/Helpers.svg")));
        m_ui->m_docsButton->setText(tr("i"));
        m_ui->m_input = new QLineEdit(this);
        m_ui->m_input->setObjectName(QStringLiteral("SCRIPT_INPUT"));
        m_ui->m_input->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_ui->m_input->setProperty("spacing", 0);
        m_ui->m_input->setContentsMargins(0, 0, 0, 0);
        m_ui->m_horizontalLayout->addWidget(m_ui->m_helpButton);
        m_ui->m_horizontalLayout->addWidget(m_ui->m_docsButton);
        m_ui->m_horizontalLayout->addWidget(m_ui->m_input);
        m_ui->m_verticalLayout->addWidget(m_ui->m_output);
        m_ui->m_verticalLayout->addLayout(m_ui->m_horizontalLayout);

        EditorPythonConsoleNotificationBus::Handler::BusConnect();
        m_ui->m_input->installEventFilter(this);
        connect(m_ui->m_input, &QLineEdit::returnPressed, this, &CScriptTermDialog::OnOK);
        connect(m_ui->m_input, &QLineEdit::textChanged, this, &CScriptTermDialog::OnScriptInputTextChanged);
        connect(m_ui->m_helpButton, &QToolButton::clicked, this, &CScriptTermDialog::OnScriptHelp);
        connect(m_ui->m_docsButton, &QToolButton::clicked, this, []() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(DocumentationAddress))); });
        InitCompleter();
        RefreshStyle();
        EditorPreferencesNotificationBus::Handler::BusConnect();
    }

    CScriptTermDialog::~CScriptTermDialog()
    {
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_ui->m_input);
        EditorPreferencesNotificationBus::Handler::BusDisconnect();
        EditorPythonConsoleNotificationBus::Handler::BusDisconnect();
        delete m_ui;
    }

    void CScriptTermDialog::RegisterViewClass()
    {
        ViewPaneSettings settings;
        settings.m_hostOption = true;
        EditorRequestBus::Broadcast(&EditorRequests::AddViewPane, "Python控制台", "Other", settings,
            [](QWidget* parent) -> QWidget* { return new CScriptTermDialog(parent); });
    }

    void CScriptTermDialog::InitCompleter()
    {
        QStringList completions;
        if (const auto* console = VQ::Interface<EditorPythonConsoleInterface>::Get())
        {
            ScriptFunctionInfoList functions;
            console->CollectScriptFunctions(functions);
            for (const ScriptFunctionInfo& function : functions)
            {
                completions.append(QStringLiteral("%1.%2()").arg(TextOf(function.m_moduleName), TextOf(function.m_functionName)));
            }
        }
        // Asked again once the scripting layer has more functions: the line keeps its one completer and models.
        if (m_completionModel)
        {
            m_completionModel->setStringList(completions);
            m_ui->m_input->completer()->setModel(m_completionModel);
            return;
        }
        m_historyModel = new QStringListModel(m_ui->m_input);
        m_completionModel = new QStringListModel(completions, m_ui->m_input);
        auto* completer = new QCompleter(m_completionModel, m_ui->m_input);
        m_ui->m_input->setCompleter(completer);
    }

    void CScriptTermDialog::OnOK()
    {
        const QString command = m_ui->m_input->text();
        AppendToConsole(QStringLiteral("] ") + command + QStringLiteral("\r\n"), m_textColor, false);
        m_history.removeOne(command);
        if (!command.isEmpty())
        {
            m_history.prepend(command);
        }
        // UTF-8 like every text the scripting layer sends back: a machine's 8-bit encoding would
        // turn characters it lacks into question marks.
        // A script that closes the console from an event loop of its own leaves nothing of it to clear.
        if (!VqQtComponents::ClosedInCall::run(this, m_ui->m_input, [this, &command] { ExecuteAndPrint(command.toUtf8().constData()); }))
        {
            return;
        }
        // Cleared once control returns to the event loop, after the completer is done with the line.
        QMetaObject::invokeMethod(m_ui->m_input, "setText", Qt::QueuedConnection, Q_ARG(QString, QString()));
    }

    bool CScriptTermDialog::event(QEvent* event)
    {
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    void CScriptTermDialog::ExecuteAndPrint(const char* script)
    {
        if (EditorPythonRunnerRequestBus::HasHandlers())
        {
            EditorPythonRunnerRequestBus::Broadcast(&EditorPythonRunnerRequests::ExecuteScriptText, VQStd::string_view(script), true);
        }
        else
        {
            VQ_Warning("python", false, "EditorPythonRunnerRequestBus has no handlers");
        }
    }

    void CScriptTermDialog::AppendToConsole(const QString& text, const QColor& color, bool bold)
    {
        QTextCharFormat format;
        format.setForeground(QBrush(color));
        if (bold)
        {
            format.setFontWeight(75);
        }
        QTextCursor cursor(m_ui->m_output->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text, format);
    }

    void CScriptTermDialog::AppendText(const char* text)
    {
        AppendToConsole(QString::fromUtf8(text), m_textColor, false);
    }

    void CScriptTermDialog::OnTraceMessage(VQStd::string_view message)
    {
        AppendToConsole(TextOf(message), m_textColor, false);
    }

    void CScriptTermDialog::OnErrorMessage(VQStd::string_view message)
    {
        AppendToConsole(TextOf(message), m_errorColor, true);
    }

    void CScriptTermDialog::OnExceptionMessage(VQStd::string_view message)
    {
        AppendToConsole(TextOf(message), m_exceptionColor, true);
    }

    void CScriptTermDialog::OnEditorPreferencesChanged()
    {
        RefreshStyle();
    }

    void CScriptTermDialog::RefreshStyle()
    {
        m_textColor = Qt::black;
        m_errorColor = QColor(200, 0, 0);
        m_exceptionColor = QColor(128, 112, 0);
        int palette = 1;
        EditorSettingsAPIBus::BroadcastResult(palette, &EditorSettingsAPIRequests::GetConsolePalette);
        QColor background(Qt::white);
        if (palette == 1)
        {
            m_textColor = Qt::white;
            m_errorColor = QColor(250, 39, 39);
            m_exceptionColor = QColor(255, 170, 34);
            background = QColor(34, 34, 34);
            VqQtComponents::ScrollBar::applyLightStyle(m_ui->m_output);
        }
        else
        {
            VqQtComponents::ScrollBar::applyDarkStyle(m_ui->m_output);
        }
        m_ui->m_output->setStyleSheet(QStringLiteral("background: %1 ").arg(background.name()));
        const QString text = m_ui->m_output->toPlainText();
        m_ui->m_output->clear();
        AppendToConsole(text, m_textColor, false);
    }

    bool CScriptTermDialog::eventFilter(QObject* watched, QEvent* event)
    {
        if (event->type() != QEvent::KeyPress)
        {
            return QWidget::eventFilter(watched, event);
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up)
        {
            if (m_history.isEmpty())
            {
                return false;
            }
            m_historyIndex = qMax(m_historyIndex + 1, 0);
            if (m_historyIndex >= m_history.size())
            {
                // Past the oldest command the index stays until another key resets it.
                m_historyIndex = m_history.size();
                return true;
            }
            m_ui->m_input->setText(m_history[m_historyIndex]);
            return false;
        }
        if (key == Qt::Key_Down)
        {
            m_historyModel->setStringList(m_history);
            QCompleter* completer = m_ui->m_input->completer();
            completer->setModel(m_historyModel);
            completer->setCompletionPrefix(QString());
            completer->complete();
            m_historyIndex = -1;
            return true;
        }
        m_historyIndex = -1;
        return false;
    }

    void CScriptTermDialog::OnScriptInputTextChanged(const QString& text)
    {
        if (text.isEmpty())
        {
            m_ui->m_input->completer()->setModel(m_completionModel);
        }
    }

    void CScriptTermDialog::OnScriptHelp()
    {
        if (CScriptHelpDialog* dialog = CScriptHelpDialog::GetInstance())
        {
            dialog->show();
        }
    }
} // namespace VqToolsFramework
