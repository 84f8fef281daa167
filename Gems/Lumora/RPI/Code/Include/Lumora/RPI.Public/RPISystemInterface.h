#pragma once
// The renderer pipeline system as the rest of the pipeline reaches it,
// through the interface registry: the common shader asset whose layouts
// define the scene and view shader resource groups, those layouts, and the
// registered XR system.
// Before the system's assets are initialised the asset is empty and the
// layouts are null.

#include <Lumora/RPI.Public/XR/XRRenderingInterface.h>
#include <Lumora/RPI.Reflect/Shader/ShaderAsset.h>

#include <Lumora/RHI.Reflect/ShaderResourceGroupLayout.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

namespace VQ::RPI
{
    class RPISystemInterface
    {
    public:
        VQ_RTTI(RPISystemInterface, "{62E72C4F-A985-4001-9004-DE53029DBF11}");

        //! The registered system, or null.
        static RPISystemInterface* Get() { return VQ::Interface<RPISystemInterface>::Get(); }

        virtual ~RPISystemInterface() = default;

        virtual VQ::Data::Asset<ShaderAsset> GetCommonShaderAssetForSrgs() const = 0;
        virtual VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GetSceneSrgLayout() const = 0;
        virtual VQStd::intrusive_ptr<VQ::RHI::ShaderResourceGroupLayout> GetViewSrgLayout() const = 0;
        //! The registered XR system, or null.
        virtual XRRenderingInterface* GetXRSystem() const = 0;
    };
} // namespace VQ::RPI
