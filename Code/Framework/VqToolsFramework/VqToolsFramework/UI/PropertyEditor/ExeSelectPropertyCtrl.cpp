#include <VqToolsFramework/UI/PropertyEditor/ExeSelectPropertyCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>

// The browse icon lives in this static library; Q_INIT_RESOURCE must stand outside any namespace.
static void InitExeSelectResources()
{
    Q_INIT_RESOURCE(PropertyRowImages);
}

namespace VqToolsFramework
{
    ExeSelectPropertyCtrl::ExeSelectPropertyCtrl(QWidget* parent)
        : QWidget(parent)
    {
        InitExeSelectResources();
        auto* layout = new QHBoxLayout(this);
        layout->setSpacing(4);
        layout->setContentsMargins(1, 0, 1, 0);
        m_browseEdit = new VqQtComponents::BrowseEdit(this);
        layout->addWidget(m_browseEdit);
        m_browseEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_browseEdit->setMinimumWidth(30);
        m_browseEdit->setFixedHeight(18);
        m_browseEdit->setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(m_browseEdit);
        setFocusPolicy(m_browseEdit->focusPolicy());
        m_browseEdit->setClearButtonEnabled(true);
        // The browse button shows only while it has an icon.
        m_browseEdit->setAttachedButtonIcon(QIcon(QStringLiteral(":/stylesheet/img/UI20/open-in-internal-app.svg")));

        connect(m_browseEdit, &VqQtComponents::BrowseEdit::textChanged, this, &ExeSelectPropertyCtrl::ValueChangedByUser);
        connect(m_browseEdit, &VqQtComponents::BrowseEdit::textChanged, this,
                [this]() { PropertyEditorGUIMessagesBus::Broadcast(&PropertyEditorGUIMessages::RequestWrite, this); });
        connect(m_browseEdit, &VqQtComponents::BrowseEdit::attachedButtonTriggered, this, &ExeSelectPropertyCtrl::SelectExe);
    }

    QString ExeSelectPropertyCtrl::GetValue() const
    {
        return m_browseEdit->text();
    }

    void ExeSelectPropertyCtrl::SetValue(const QString& value)
    {
        m_browseEdit->setText(value);
    }

    void ExeSelectPropertyCtrl::SetValueUser(const QString& value)
    {
        // A new text is written at once, and the inspector may rebuild its rows, this control among them, as it hears of it.
        const QPointer<ExeSelectPropertyCtrl> self(this);
        SetValue(value);
        if (self)
        {
            emit ValueChangedByUser();
        }
    }

    void ExeSelectPropertyCtrl::SelectExe()
    {
        // The dialog is the control's child: should the inspector drop the control while the dialog runs its event
        // loop, the dialog goes with it and nothing of either is touched again.
        const QPointer<QFileDialog> dialog = new QFileDialog(this, QString(), QString(), QString());
        const int answer = dialog->exec();
        if (!dialog)
        {
            return;
        }
        const QStringList chosen = dialog->selectedFiles();
        delete dialog.data();
        if (answer != QDialog::Accepted || chosen.isEmpty())
        {
            return;
        }
        SetValueUser(chosen.front());
    }

    QWidget* ExeSelectPropertyHandler::CreateGUI(QWidget* parent)
    {
        return new ExeSelectPropertyCtrl(parent);
    }

    void ExeSelectPropertyHandler::WriteGUIValuesIntoProperty(
        std::size_t /*index*/, ExeSelectPropertyCtrl* widget, VQStd::string& instance, InstanceDataNode* /*node*/)
    {
        instance = widget->GetValue().toUtf8().constData();
    }

    bool ExeSelectPropertyHandler::ReadValuesIntoGUI(
        std::size_t /*index*/, ExeSelectPropertyCtrl* widget, const VQStd::string& instance, InstanceDataNode* /*node*/)
    {
        // Showing a value is no edit: a write request here would copy this instance's value over the
        // others before they are read, and record an undo step for a mere refresh.
        const QSignalBlocker blocker(widget->browseEdit());
        widget->SetValue(QString::fromUtf8(instance.c_str()));
        return true;
    }

    void RegisterExeSelectPropertyHandler()
    {
        BuiltInPropertyHandlers::Register(new ExeSelectPropertyHandler());
    }
} // namespace VqToolsFramework
