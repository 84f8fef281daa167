#pragma once
// Repairs the entities the older slice runtime hands out once a slice has
// been read or instantiated: an editor component that was stored inside a
// generic component wrapper takes the wrapper's place, and a transform that
// names its own entity as parent loses that parent.
//
// The notification arrives on whichever thread reads or instantiates the
// slice. The handler touches only the entities it is given and keeps no
// state; the bus's own mutex guards connection and dispatch. Entities read
// while the component is inactive are not repaired.

#include <VqCore/Component/Component.h>
#include <VqCore/Slice/SliceBus.h>

namespace VqToolsFramework
{
    class EditorEntityFixupComponent
        : public VQ::Component
        , public VQ::SliceAssetSerializationNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(EditorEntityFixupComponent, "{7D00B08D-DC26-465A-949B-8DAC7787E607}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);

        ~EditorEntityFixupComponent() override;

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        void OnSliceEntitiesLoaded(const VQStd::vector<VQ::Entity*>& entities) override;
    };
} // namespace VqToolsFramework
