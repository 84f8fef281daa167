/*
 * Carries components through mime data and the clipboard by serializing a temporary
 * ComponentMimeData that lists them. Create writes the XML payload beside the class records from
 * ComponentTypeMimeData, and GetComponentDataFromMimeData loads new components from it. The
 * destructor deletes what m_components holds, so each path that lends or gives away the pointers
 * empties the list before it goes out of scope.
 */
#include <VqToolsFramework/ToolsComponents/ComponentMimeData.h>

#include <VqToolsFramework/ToolsComponents/MimeDataObjectStream.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace VqToolsFramework
{
    void ComponentMimeData::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ComponentMimeData>()->Field("Components", &ComponentMimeData::m_components);
        }
    }

    ComponentMimeData::~ComponentMimeData()
    {
        for (VQ::Component* component : m_components)
        {
            delete component;
        }
    }

    QString ComponentMimeData::GetMimeType()
    {
        return QStringLiteral("application/x-vantor-zeno-editorcomponentdata");
    }

    VQStd::unique_ptr<QMimeData> ComponentMimeData::Create(std::span<VQ::Component* const> components)
    {
        VQ::SerializeContext* serializeContext = MimeDataObjectStream::ApplicationSerializeContext();
        if (!serializeContext)
        {
            VQ_Assert(false, "No serialize context");
            return nullptr;
        }
        ClassDataContainer classes;
        for (VQ::Component* component : components)
        {
            if (!component)
            {
                VQ_Assert(false, "null component provided as input to ComponentMimeData::Create");
                continue;
            }
            // A generic wrapper stands for the component it wraps.
            if (const VQ::Serialize::ClassData* classData = serializeContext->FindClassData(component->GetUnderlyingComponentType()))
            {
                // A component whose class has no record adds nothing here but is still listed for
                // the XML payload.
                classes.push_back(classData);
            }
        }
        ComponentMimeData listed;
        listed.m_components.assign(components.begin(), components.end());
        VQStd::vector<char> bytes;
        const bool saved = MimeDataObjectStream::Save(listed, bytes, VQ::DataStream::StreamXml);
        listed.m_components.clear(); // borrowed: they are not the list's to free
        // Checked only after the list is emptied: returning earlier would run the destructor on
        // the caller's components and delete them.
        if (!saved)
        {
            return nullptr;
        }
        // Both formats sit on one object, so the setData below adds to the types payload and does
        // not replace it.
        VQStd::unique_ptr<QMimeData> mimeData = ComponentTypeMimeData::Create(classes);
        mimeData->setData(GetMimeType(), QByteArray(bytes.data(), static_cast<int>(bytes.size())));
        return mimeData;
    }

    void ComponentMimeData::GetComponentDataFromMimeData(const QMimeData* mimeData, ComponentDataContainer& components)
    {
        if (!mimeData || !mimeData->hasFormat(GetMimeType()))
        {
            return;
        }
        const QByteArray bytes = mimeData->data(GetMimeType());
        std::unique_ptr<ComponentMimeData> loaded =
            MimeDataObjectStream::Load<ComponentMimeData>(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (!loaded)
        {
            return;
        }
        // Pointers already in the caller's list are overwritten, not deleted.
        components = std::move(loaded->m_components);
        // Makes sure the moved-from list is empty when loaded is destroyed; a pointer left in it
        // would be deleted under the caller.
        loaded->m_components.clear();
    }

    const QMimeData* ComponentMimeData::GetComponentMimeDataFromClipboard()
    {
        const QMimeData* mimeData = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        return mimeData && mimeData->hasFormat(GetMimeType()) ? mimeData : nullptr;
    }

    void ComponentMimeData::PutComponentMimeDataOnClipboard(VQStd::unique_ptr<QMimeData> mimeData)
    {
        // QClipboard takes ownership of the data, hence the release: a pointer still held here
        // would be freed twice.
        QGuiApplication::clipboard()->setMimeData(mimeData.release(), QClipboard::Clipboard);
    }
} // namespace VqToolsFramework
