// libFuzzer entry point for the asset references that the asset property field
// accepts from drops and the clipboard ("editor/assetinformation", an object
// stream). The clipboard is shared with every program, so the payload is outside
// input: any bytes must give either nothing (an invalid id and the null type) or
// the first entry of the payload that the field accepts, never a crash.

#include "../../VqCore/Fuzz/QuietTrace.h"
#include "../../../TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <VqToolsFramework/ToolsComponents/EditorAssetMimeDataContainer.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyAssetCtrl.h>

#include <QApplication>
#include <QByteArray>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
    void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&)
    {
    }

    const VQ::Data::AssetType ModelType = VQ::Uuid::CreateString("{C1C1C1C1-D2D2-E3E3-F4F4-050505050505}");
    const VQ::Data::AssetType AudioType = VQ::Uuid::CreateString("{C2C2C2C2-D2D2-E3E3-F4F4-050505050505}");

    //! A field of models that also takes sounds, in an application that knows the payload's classes.
    //! The application outlives it (like the other widget fuzzers' applications).
    struct Field
    {
        Field()
        {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            qInstallMessageHandler(QuietMessages);
            static int argc = 1;
            static char name[] = "AssetReferenceMimeFuzzer";
            static char* argv[] = { name, nullptr };
            new QApplication(argc, argv);
            VQ::Data::AssetId::Reflect(&m_app.Serialize());
            VqToolsFramework::EditorAssetMimeDataContainer::Reflect(&m_app.Serialize());
            m_control = std::make_unique<VqToolsFramework::PropertyAssetCtrl>();
            m_control->SetCurrentAssetType(ModelType);
            m_control->SetSupportedAssetTypes({ AudioType });
        }
        VqTest::ReflectionApplicationStub m_app;
        std::unique_ptr<VqToolsFramework::PropertyAssetCtrl> m_control;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static Field* field = new Field();

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QMimeData mime;
    mime.setData(VqToolsFramework::EditorAssetMimeDataContainer::GetMimeType(), bytes);
    VQ::Data::AssetId id(VQ::Uuid::CreateString("{77777777-7777-7777-7777-777777777777}"), 7);
    VQ::Data::AssetType type = ModelType;
    const bool accepted = field->m_control->IsCorrectMimeData(&mime, &id, &type);

    // The same bytes read on their own decide what the field may have taken.
    VqToolsFramework::EditorAssetMimeDataContainer container;
    const bool readable = container.FromBuffer(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const VqToolsFramework::EditorAssetMimeData* expected = nullptr;
    for (const auto& entry : container.m_assets)
    {
        if (entry.m_assetId.IsValid() && (entry.m_assetType == ModelType || entry.m_assetType == AudioType))
        {
            expected = &entry;
            break;
        }
    }
    if (!readable && accepted)
    {
        __builtin_trap();
    }
    if (accepted != (expected != nullptr))
    {
        __builtin_trap();
    }
    if (accepted ? (id != expected->m_assetId || type != expected->m_assetType) : (id.IsValid() || !type.IsNull()))
    {
        __builtin_trap();
    }
    return 0;
}
