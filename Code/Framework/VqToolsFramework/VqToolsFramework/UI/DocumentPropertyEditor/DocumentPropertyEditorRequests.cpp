// The editor's answers to an adapter that needs input only the user can give:
// a key for a new element of an associative container (asked in a dialog over a
// key adapter), or the class of a new element of a container of polymorphic
// elements. The answer is a callback on the root node of the adapter's
// contents, for the container path the adapter sent; it may arrive while the
// adapter's message event is still running.

#include <VqToolsFramework/UI/DocumentPropertyEditor/DocumentPropertyEditor.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/KeyQueryDPE.h>

#include <VqFramework/DocumentPropertyEditor/AdapterMessageMatch.h>
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>

#include <VqCore/Serialization/EditContext.h>

#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace VqToolsFramework
{
    namespace
    {
        namespace DPE = VQ::DocumentPropertyEditor;

        //! The name of the class's edit data when it has one, else its own.
        QString DisplayName(const VQ::Serialize::ClassData* classData)
        {
            if (!classData)
            {
                return {};
            }
            const char* name = classData->m_editData && classData->m_editData->m_name ? classData->m_editData->m_name : classData->m_name;
            return QString::fromUtf8(name ? name : "");
        }
    } // namespace

    void DocumentPropertyEditor::HandleDomMessage(const DPE::AdapterMessage& message, VQ::Dom::Value& value)
    {
        // The value is the adapter's to fill; the editor answers through callbacks instead.
        VQ::Dom::Value ignored;
        (void)value;
        if (message.MatchCallback(DPE::Nodes::Adapter::QueryKey, ignored,
                [this](DPE::DocumentAdapterPtr* keyAdapter, const VQ::Dom::Path& containerPath)
                {
                    HandleKeyRequest(keyAdapter, containerPath);
                }))
        {
            return;
        }
        (void)message.MatchCallback(DPE::Nodes::Adapter::QuerySubclass, ignored,
            [this](VQStd::shared_ptr<VQStd::vector<const VQ::Serialize::ClassData*>>* classes, const VQ::Dom::Path& containerPath)
            {
                HandleSubclassRequest(classes, containerPath);
            });
    }

    void DocumentPropertyEditor::HandleKeyRequest(DPE::DocumentAdapterPtr* keyAdapter, const VQ::Dom::Path& containerPath)
    {
        const VQ::Dom::Path path = containerPath;
        DPE::DocumentAdapterPtr keyAdapterCopy = keyAdapter ? *keyAdapter : DPE::DocumentAdapterPtr();
        // The dialog runs a nested event loop in which this editor may be closed or given another adapter: the answer
        // goes to the adapter that asked, which holds the element waiting for its key, and nothing of the editor is
        // touched after the dialog.
        const DPE::DocumentAdapterPtr asking = m_adapter;

        auto dialog = std::make_unique<KeyQueryDPE>(keyAdapterCopy, nullptr);
        const int result = dialog->exec();

        const VQ::Dom::Value contents = asking ? asking->GetContents() : VQ::Dom::Value();
        // A root node without the callback simply has no answer: the outcome is not looked at.
        if (result == QDialog::Accepted)
        {
            (void)DPE::Nodes::Adapter::AddContainerKey.InvokeOnDomNode(contents, keyAdapter, path);
        }
        else
        {
            (void)DPE::Nodes::Adapter::RejectContainerKey.InvokeOnDomNode(contents, path);
        }
    }

    void DocumentPropertyEditor::HandleSubclassRequest(
        VQStd::shared_ptr<VQStd::vector<const VQ::Serialize::ClassData*>>* classes, const VQ::Dom::Path& containerPath)
    {
        const VQ::Dom::Path path = containerPath;
        const VQStd::shared_ptr<VQStd::vector<const VQ::Serialize::ClassData*>> classList =
            classes ? *classes : VQStd::shared_ptr<VQStd::vector<const VQ::Serialize::ClassData*>>();

        // The dialogs are this editor's children and run a nested event loop in which the editor may be closed, taking
        // them with it: they live on the heap and are looked at only while they live.
        if (!classList || classList->empty())
        {
            const QPointer<QMessageBox> box =
                new QMessageBox(QMessageBox::Warning, QStringLiteral("Add derived class"), QStringLiteral("No suitable derived classes found!"),
                    QMessageBox::Ok, this);
            box->setDefaultButton(QMessageBox::Ok);
            box->exec();
            delete box.data();
            return;
        }

        QStringList names;
        for (const VQ::Serialize::ClassData* classData : *classList)
        {
            names.append(DisplayName(classData));
        }

        const DPE::DocumentAdapterPtr asking = m_adapter;
        const QPointer<QInputDialog> dialog = new QInputDialog(this);
        dialog->setWindowTitle(tr("Class to create"));
        dialog->setLabelText(tr("Classes"));
        dialog->setComboBoxItems(names);
        dialog->setTextValue(names.front());
        dialog->setComboBoxEditable(false);
        const int result = dialog->exec();
        if (!dialog)
        {
            return;
        }
        const QString chosen = dialog->textValue();
        delete dialog.data();
        if (result != QDialog::Accepted)
        {
            return;
        }

        for (const VQ::Serialize::ClassData* classData : *classList)
        {
            if (DisplayName(classData) == chosen)
            {
                const VQ::Dom::Value contents = asking ? asking->GetContents() : VQ::Dom::Value();
                (void)DPE::Nodes::Adapter::AddContainerSubclass.InvokeOnDomNode(contents, classData, path);
                return;
            }
        }
    }
} // namespace VqToolsFramework
