/*
 * Gives containers of procedural prefab instances their colours and icons by overwriting, in the
 * constructor, members inherited from the general prefab handler, and builds the tooltip that
 * offers inspection.
 */
#include <VqToolsFramework/UI/Prefab/Procedural/ProceduralPrefabUiHandler.h>

#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>

#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework
{
    ProceduralPrefabUiHandler::ProceduralPrefabUiHandler()
    {
        m_prefabCapsuleColor = QColor("#361561");
        m_prefabCapsuleDisabledColor = QColor("#4B3455");
        m_prefabCapsuleEditColor = QColor("#361561");
        m_prefabIconPath = QStringLiteral(":/Entity/prefab_edit.svg");
        m_prefabEditOpenIconPath = QStringLiteral(":/Entity/prefab_edit_open_readonly.svg");
    }

    QString ProceduralPrefabUiHandler::GenerateItemTooltip(VQ::EntityId entityId) const
    {
        // The prefab service is looked up at each call; without it, or without a path for the
        // entity, the tooltip is empty rather than a hint with no file.
        auto* prefabPublic = VQ::Interface<Prefab::PrefabPublicInterface>::Get();
        const VQ::IO::Path path = prefabPublic ? prefabPublic->GetOwningInstancePrefabPath(entityId) : VQ::IO::Path();
        if (path.empty())
        {
            return {};
        }
        return QObject::tr("Double click to inspect.\n%1").arg(QString::fromUtf8(path.Native().c_str()));
    }
} // namespace VqToolsFramework
