#pragma once
// Remembers which device resources the views of a pool's shader resource
// groups point at, and how many views of each group do, so that when such a
// resource is invalidated (re-created by its pool) every group that uses it
// is compiled again. It listens on the resource event bus at the address of
// each watched resource exactly while it watches it, after the resource's
// views (which rebuild first). The pool serialises attach and detach with its
// own mutex; invalidation runs under the bus's mutex.

#include <Lumora/RHI/ResourceEventBus.h>

#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::RHI
{
    class DeviceShaderResourceGroup;

    class ShaderResourceGroupInvalidateRegistry final : public ResourceEventBus::MultiHandler
    {
    public:
        using CompileGroupFunction = VQStd::function<void(DeviceShaderResourceGroup&)>;

        ShaderResourceGroupInvalidateRegistry() = default;
        ~ShaderResourceGroupInvalidateRegistry() override;

        void SetCompileGroupFunction(CompileGroupFunction compileGroupFunction);

        //! One more view of the group on the resource; returns the pair's count.
        uint32_t OnAttach(const DeviceResource* resource, DeviceShaderResourceGroup* group);
        //! One view less; the last view of the last group stops watching the resource.
        void OnDetach(const DeviceResource* resource, DeviceShaderResourceGroup* group);

        bool IsEmpty() const { return m_resourceToRegistryMap.empty(); }

        //! Views rebuild first.
        int GetResourceEventPriority() const override { return 1; }
        //! Compiles every group of the invalidated resource again.
        ResultCode OnResourceInvalidate() override;

    private:
        using GroupCounts = VQStd::unordered_map<DeviceShaderResourceGroup*, uint32_t>;

        VQStd::unordered_map<const DeviceResource*, GroupCounts> m_resourceToRegistryMap;
        CompileGroupFunction m_compileGroupFunction;
    };
} // namespace VQ::RHI
