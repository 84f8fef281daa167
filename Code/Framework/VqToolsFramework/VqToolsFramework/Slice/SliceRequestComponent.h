#pragma once
// The editor system component that answers SliceRequestBus by forwarding to
// the slice utilities' dynamic-flag functions. No state of its own.

#include <VqToolsFramework/Slice/SliceRequestBus.h>

#include <VqCore/Component/Component.h>

namespace VqToolsFramework
{
    class SliceRequestComponent
        : public VQ::Component
        , public SliceRequestBus::Handler
    {
    public:
        VQ_COMPONENT(SliceRequestComponent, "{7E3DFACD-DC40-45EE-9B66-DBE73A8553CF}", VQ::Component);

        //! The serialize context gets the class; the behaviour context gets the bus as "SliceRequestBus".
        static void Reflect(VQ::ReflectContext* context);

        void Activate() override;
        void Deactivate() override;

        bool IsSliceDynamic(const VQ::Data::AssetId& assetId) override;
        void SetSliceDynamic(const VQ::Data::AssetId& assetId, bool isDynamic) override;
    };
} // namespace VqToolsFramework
