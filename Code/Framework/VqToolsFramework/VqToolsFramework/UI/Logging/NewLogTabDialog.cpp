/*
 * Builds the new-tab dialog in code, without a form file, and turns the answers into tab settings.
 * The constructor creates and lays out the widgets, asks the log component for its window names
 * and ties the OK button to the name field. Accepting first copies the widgets' contents into the
 * public members, and AskForNewTab reads those once the modal loop has ended. It also copes with
 * the dialog being destroyed during that loop.
 */
#include <VqToolsFramework/UI/Logging/NewLogTabDialog.h>

#include <VqToolsFramework/UI/Logging/LogLine.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace VqToolsFramework::LogPanel
{
    namespace
    {
        // Looks texts up under the fixed context "newLogDialog" rather than the class name that
        // tr() would use, so translations must be filed under that context.
        QString FormText(const char* text) { return QCoreApplication::translate("newLogDialog", text); }

        // Returns the widget with its own type, so it can be created, named and stored in one
        // expression. Style sheets and findChild can then reach it by that name.
        template<class Widget>
        Widget* Named(Widget* widget, const char* name)
        {
            widget->setObjectName(QString::fromLatin1(name));
            return widget;
        }
    } // namespace

    NewLogTabDialog::NewLogTabDialog(QWidget* parent)
        : QDialog(parent)
        , m_form(std::make_unique<Form>())
    {
        if (objectName().isEmpty())
        {
            setObjectName(QStringLiteral("newLogDialog"));
        }
        setWindowTitle(FormText("Create New Logging Tab"));
        setWindowModality(Qt::ApplicationModal);
        setModal(true);
        resize(610, 230);

        Form& f = *m_form;
        f.gridLayout = Named(new QGridLayout(this), "gridLayout");
        f.gridLayout->setContentsMargins(40, 10, 40, 10);
        f.gridLayout->setColumnMinimumWidth(3, 80);
        f.nameLabel = Named(new QLabel(FormText("Filter name"), this), "nameLabel");
        f.tabNameEdit = Named(new QLineEdit(this), "tabNameEdit");
        f.tabNameEdit->setToolTip(FormText("Required!"));
        f.tabNameEdit->setPlaceholderText(FormText("Hint text"));
        f.windowNameBoxLabel = Named(new QLabel(FormText("Category filter (optional)"), this), "windowNameBoxLabel");
        f.windowNameBox = Named(new QComboBox(this), "windowNameBox");
        f.windowNameBox->setEditable(true);
        f.windowNameBox->setToolTip(FormText("Comma-Seperated List<br>Leave empty for all messages"));
        f.filterLabel = Named(new QLabel(FormText("Text filter (optional)"), this), "filterLabel");
        f.filterEdit = Named(new QLineEdit(this), "filterEdit");
        f.filterEdit->setPlaceholderText(FormText("Hint text"));
        f.moreOptionsLabel = Named(new QLabel(FormText("More options"), this), "moreOptionsLabel");
        f.checkNormal = Named(new QCheckBox(FormText("Show messages"), this), "checkNormal");
        f.checkWarning = Named(new QCheckBox(FormText("Show warnings"), this), "checkWarning");
        f.checkError = Named(new QCheckBox(FormText("Show errors"), this), "checkError");
        f.checkDebug = Named(new QCheckBox(FormText("Show debug"), this), "checkDebug");
        for (QCheckBox* box : { f.checkNormal, f.checkWarning, f.checkError, f.checkDebug })
        {
            box->setChecked(true);
        }
        f.buttonBox = Named(new QDialogButtonBox(Qt::Horizontal, this), "buttonBox");
        f.buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

        f.gridLayout->addWidget(f.nameLabel, 0, 0, 1, 1);
        f.gridLayout->addWidget(f.tabNameEdit, 0, 1, 1, 2);
        f.gridLayout->addWidget(f.windowNameBoxLabel, 1, 0, 1, 1);
        f.gridLayout->addWidget(f.windowNameBox, 1, 1, 1, 2);
        f.gridLayout->addWidget(f.filterLabel, 2, 0, 1, 1);
        f.gridLayout->addWidget(f.filterEdit, 2, 1, 1, 2);
        f.gridLayout->addWidget(f.moreOptionsLabel, 3, 0, 1, 1);
        f.gridLayout->addWidget(f.checkNormal, 3, 1, 1, 2);
        f.gridLayout->addWidget(f.checkWarning, 4, 1, 1, 2);
        f.gridLayout->addWidget(f.checkError, 5, 1, 1, 2);
        f.gridLayout->addWidget(f.checkDebug, 6, 1, 1, 2);
        // The buttons span columns 2 and 3, reaching one column further right than the fields,
        // which end at column 2.
        f.gridLayout->addWidget(f.buttonBox, 7, 2, 1, 2);
        // OK goes through attemptAccept rather than straight to accept, as the result members are
        // filled there.
        connect(f.buttonBox, &QDialogButtonBox::accepted, this, &NewLogTabDialog::attemptAccept);
        connect(f.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

        f.windowNameBox->addItem(QStringLiteral("All"));
        VQStd::vector<VQStd::string> windows;
        LegacyFramework::LogComponentAPIBus::Broadcast(&LegacyFramework::LogComponentAPI::ListKnownWindows, windows);
        // The list stays empty when no component answers the broadcast. The hidden box still has
        // "All" as its current text, so that is what the window name becomes.
        if (windows.empty())
        {
            f.windowNameBox->hide();
            f.windowNameBoxLabel->hide();
        }
        for (const VQStd::string& window : windows)
        {
            // Window names are UTF-8, as the chosen one goes back into the tab's settings.
            f.windowNameBox->addItem(QString::fromUtf8(window.data(), static_cast<int>(window.size())));
        }

        QPushButton* ok = f.buttonBox->button(QDialogButtonBox::Ok);
        // The initial state has to be set by hand, because textChanged fires only when the text
        // changes and the field starts empty.
        ok->setEnabled(false);
        ok->setToolTip(FormText("Please enter a valid tab name before saving"));
        connect(f.tabNameEdit, &QLineEdit::textChanged, this, [ok](const QString& text) {
            ok->setEnabled(!text.isEmpty());
            ok->setToolTip(text.isEmpty() ? FormText("Please enter a valid tab name before saving") : QString());
        });
    }

    NewLogTabDialog::~NewLogTabDialog() = default;

    // The members are overwritten on every attempt, even one that is turned down. The name is
    // checked again because this is a public slot and can be called without the OK button; an
    // empty name leaves the dialog open with the focus on that field.
    void NewLogTabDialog::attemptAccept()
    {
        const Form& f = *m_form;
        m_windowName = f.windowNameBox->currentText();
        m_tabName = f.tabNameEdit->text();
        m_textFilter = f.filterEdit->text();
        m_checkError = f.checkError->isChecked();
        m_checkWarning = f.checkWarning->isChecked();
        m_checkNormal = f.checkNormal->isChecked();
        m_checkDebug = f.checkDebug->isChecked();
        if (!m_tabName.isEmpty())
        {
            accept();
            return;
        }
        f.tabNameEdit->setFocus();
        QApplication::beep();
    }

    std::optional<TabSettings> AskForNewTab(QWidget* panel)
    {
        // exec runs a nested event loop in which the panel, and the dialog as its child, may be
        // deleted. The QPointer turns null in that case, while a raw pointer would dangle.
        const QPointer<NewLogTabDialog> dialog = new NewLogTabDialog(panel);
        const int answer = dialog->exec();
        if (!dialog)
        {
            return std::nullopt;
        }
        // The temporary UTF-8 arrays live until the end of this declaration, long enough for the
        // constructor to read them.
        const TabSettings settings(dialog->m_tabName.toUtf8().constData(), dialog->m_windowName.toUtf8().constData(),
            dialog->m_textFilter.toUtf8().constData(), dialog->m_checkNormal, dialog->m_checkWarning, dialog->m_checkError,
            dialog->m_checkDebug);
        // The settings are built before this because they read the dialog's members. Deleting
        // ahead of the answer check covers both accept and cancel.
        delete dialog.data();
        if (answer != QDialog::Accepted)
        {
            return std::nullopt;
        }
        return settings;
    }
} // namespace VqToolsFramework::LogPanel
