// libFuzzer entry point for loading live prefab instances from prefab
// documents: any bytes that parse as JSON are loaded into an instance, loaded
// again through the instance's cached document (the selective reload), stored
// back, and classified as a patch, and none of it may crash. Template documents
// come from hand-edited files and from patches merged out of source control.

#include "../../VqCore/Fuzz/QuietTrace.h"
#include "../../../TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabDomPatchAnalysis.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include <VqCore/Component/Entity.h>

#include <cstdint>

namespace
{
    using namespace VqToolsFramework::Prefab;

    //! Reflection and an active prefab system for the whole run.
    struct PrefabWorld
    {
        PrefabWorld()
        {
            for (VQ::ReflectContext* context :
                { static_cast<VQ::ReflectContext*>(&m_app.Serialize()), static_cast<VQ::ReflectContext*>(&m_app.Registration()) })
            {
                VQ::Entity::Reflect(context);
                PrefabSystemComponent::Reflect(context);
            }
            m_system.Activate();
        }

        VqTest::ReflectionApplicationStub m_app;
        PrefabSystemComponent m_system;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace trace;
    static PrefabWorld world;

    PrefabDom dom;
    dom.Parse(reinterpret_cast<const char*>(data), size);
    if (dom.HasParseError())
    {
        return 0;
    }
    PrefabDomUtils::IdentifyModifiedInstanceMembers(dom);
    {
        Instance instance;
        instance.EnableDomCaching(true);
        PrefabDomUtils::LoadInstanceFromPrefabDom(instance, dom, PrefabDomUtils::LoadFlags::SelectiveLoading);
        PrefabDomUtils::LoadInstanceFromPrefabDom(instance, dom, PrefabDomUtils::LoadFlags::SelectiveLoading);
        PrefabDom stored;
        PrefabDomUtils::StoreInstanceInPrefabDom(instance, stored);
    }
    {
        Instance random;
        PrefabDomUtils::LoadInstanceFromPrefabDom(random, dom, PrefabDomUtils::LoadFlags::RandomEntityIds);
    }
    return 0;
}
