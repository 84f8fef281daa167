#pragma once
// The editor's Python console, a view pane of the editor host: the scripting
// layer's output in a read-only console (trace text, errors and exceptions in
// their own colours, following the editor's console palette), a command line
// with a history of entered commands (Up steps through it, Down lists it) and
// completion of the known functions as "module.function()", and buttons for
// the script help dialog and the scripting documentation. Commands go to the
// editor host's runner; without one a warning goes to the trace. UI thread only.

#include <VqToolsFramework/API/EditorPythonRunnerRequestsBus.h>
#include <VqToolsFramework/API/EditorSettingsAPIBus.h>

#include <QColor>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QStringListModel;
class QToolButton;
class QVBoxLayout;

namespace VqToolsFramework
{
    class ConsoleTextEdit;

    class CScriptTermDialog
        : public QWidget
        , public EditorPythonConsoleNotificationBus::Handler
        , public EditorPreferencesNotificationBus::Handler
    {
        Q_OBJECT
    public:
        explicit CScriptTermDialog(QWidget* parent = nullptr);
        ~CScriptTermDialog() override;

        //! Registers the "Python控制台" view pane with the editor host.
        static void RegisterViewClass();

        void InitCompleter();
        //! Applies the console palette and reprints the output in the text colour.
        void RefreshStyle();
        void AppendToConsole(const QString& text, const QColor& color, bool bold);
        void AppendText(const char* text);
        void ExecuteAndPrint(const char* script);

        bool eventFilter(QObject* watched, QEvent* event) override;
        bool event(QEvent* event) override;

        // EditorPythonConsoleNotifications
        void OnTraceMessage(VQStd::string_view message) override;
        void OnErrorMessage(VQStd::string_view message) override;
        void OnExceptionMessage(VQStd::string_view message) override;
        // EditorPreferencesNotifications
        void OnEditorPreferencesChanged() override;

    public Q_SLOTS:
        void OnScriptHelp();
        void OnOK();
        void OnScriptInputTextChanged(const QString& text);

    private:
        struct Parts
        {
            QVBoxLayout* m_verticalLayout = nullptr;
            ConsoleTextEdit* m_output = nullptr;
            QHBoxLayout* m_horizontalLayout = nullptr;
            QToolButton* m_helpButton = nullptr;
            QToolButton* m_docsButton = nullptr;
            QLineEdit* m_input = nullptr;
        };

        Parts* m_ui = nullptr;
        QStringListModel* m_completionModel = nullptr;
        QStringListModel* m_historyModel = nullptr;
        QStringList m_history;
        QColor m_textColor;
        QColor m_exceptionColor;
        QColor m_errorColor;
        int m_historyIndex = -1;
    };
} // namespace VqToolsFramework
