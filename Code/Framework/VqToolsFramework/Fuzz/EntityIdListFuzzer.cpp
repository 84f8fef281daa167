// libFuzzer entry point for the entity-id list of editor drags: any bytes,
// offered as the payload of a drop, must be refused (keeping the list as it
// was) or give a list that writes and reads back the same. Drops can come from
// other processes, so the payload is outside input; it is an object stream.

#include "../../VqCore/Fuzz/QuietTrace.h"
#include "../../../TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <VqToolsFramework/Entity/EditorEntityIdContainer.h>

#include <VqCore/Component/EntityId.h>

#include <cstddef>
#include <cstdint>

namespace
{
    //! The application's serialize context, as the editor's drop targets use it.
    struct Application
    {
        Application()
        {
            VQ::EntityId::Reflect(&m_app.Serialize());
            VqToolsFramework::EditorEntityIdContainer::Reflect(&m_app.Serialize());
        }
        VqTest::ReflectionApplicationStub m_app;
    };
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VqFuzz::QuietTrace quiet;
    static Application* application = new Application();
    (void)application;

    VqToolsFramework::EditorEntityIdContainer container;
    container.m_entityIds.push_back(VQ::EntityId(7));
    if (!container.FromBuffer(reinterpret_cast<const char*>(data), size))
    {
        if (container.m_entityIds != VqToolsFramework::EntityIdList{ VQ::EntityId(7) })
        {
            __builtin_trap();
        }
        return 0;
    }
    VQStd::vector<char> written;
    if (!container.ToBuffer(written))
    {
        __builtin_trap();
    }
    VqToolsFramework::EditorEntityIdContainer reread;
    if (!reread.FromBuffer(written) || reread.m_entityIds != container.m_entityIds)
    {
        __builtin_trap();
    }
    return 0;
}
