#pragma once
// Metadata of manifest objects that editing tools ask their handlers for:
// which categories objects belong to, their icons and the modifiers that can
// be added to them; handlers also hear when an object is initialised or was
// changed. Every default does nothing; the scene core itself sends nothing here.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <mutex>

namespace VQ::SceneAPI::Containers
{
    class Scene;
}
namespace VQ::SceneAPI::DataTypes
{
    class IManifestObject;
}

namespace VQ::SceneAPI::Events
{
    class ManifestMetaInfo : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        //! One category an object type is shown under, in the order given.
        struct CategoryRegistration
        {
            VQStd::string m_categoryName;
            VQ::Uuid m_categoryTargetGroupId;
            int m_preferredOrder = 0;
        };

        virtual ~ManifestMetaInfo() = default;

        virtual void GetCategoryAssignments(VQStd::vector<CategoryRegistration>&, const Containers::Scene&) {}
        virtual void GetIconPath(VQStd::string&, const DataTypes::IManifestObject&) {}
        virtual void GetAvailableModifiers(VQStd::vector<VQ::Uuid>&, const Containers::Scene&, const DataTypes::IManifestObject&) {}
        virtual void InitializeObject(const Containers::Scene&, DataTypes::IManifestObject&) {}
        virtual void ObjectUpdated(const Containers::Scene&, const DataTypes::IManifestObject*, void*) {}
        //! Objects a tool offers for adding to a manifest.
        virtual void AddObjects(VQStd::vector<VQStd::shared_ptr<DataTypes::IManifestObject>>&) {}
    };

    using ManifestMetaInfoBus = VQ::EBus<ManifestMetaInfo>;
} // namespace VQ::SceneAPI::Events
