#pragma once
// A shader resource group on one device: a resource of a device
// shader-resource-group pool that binds one set of shader inputs as a unit.
// It keeps the data of its last compile request and the state of partial
// compilation: which resource types the next compiles must write, how many
// compiles each changed type has had (a changed type is written on limit + 1
// consecutive compiles, then skipped until it changes again), and per shader
// input the hash of the views last compiled. The pool drives it: it writes
// the binding slot, the queued mark and the initial data, and compiles it.
// Back ends derive their native group from it and choose the limit.

#include <Lumora/RHI/DeviceResource.h>
#include <Lumora/RHI/DeviceShaderResourceGroupData.h>
#include <Lumora/RHI.Reflect/NameHasher.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <array>
#include <cstdint>

namespace VQ::RHI
{
    class DeviceShaderResourceGroupPool;

    class DeviceShaderResourceGroup : public DeviceResource
    {
        friend class DeviceShaderResourceGroupPool;

    public:
        VQ_RTTI(DeviceShaderResourceGroup, "{3C7E9A1D-5F2B-4D84-A06E-8B1D3F5A7C92}", DeviceResource);

        using ResourceType = DeviceShaderResourceGroupData::ResourceType;
        using ResourceTypeMask = DeviceShaderResourceGroupData::ResourceTypeMask;
        static constexpr uint32_t ResourceTypeCount = static_cast<uint32_t>(ResourceType::Count);

        enum class CompileMode : uint8_t
        {
            Queued = 0, //!< the pool compiles the group during the frame
            Immediate = 1, //!< the pool compiles the group at once
        };

        //! Queued: the pool takes the data and compiles the group during the frame's
        //! group compilation (a later request before it replaces the data);
        //! Immediate: the pool takes the data and compiles the group at once.
        //! Another mode is asserted and changes nothing.
        void Compile(const DeviceShaderResourceGroupData& data, CompileMode compileMode = CompileMode::Queued);

        DeviceShaderResourceGroupPool* GetPool();
        const DeviceShaderResourceGroupPool* GetPool() const;

        uint32_t GetBindingSlot() const { return m_bindingSlot; }
        bool IsQueuedForCompile() const { return m_isQueuedForCompile; }
        const DeviceShaderResourceGroupData& GetData() const { return m_data; }

        //! Whether any type of the mask is to be written by the next compile.
        bool IsResourceTypeEnabledForCompilation(uint32_t resourceTypeMask) const { return (m_rhiUpdateMask & resourceTypeMask) != 0; }
        bool IsAnyResourceTypeUpdated() const { return m_rhiUpdateMask != 0; }
        void EnableRhiResourceTypeCompilation(ResourceTypeMask resourceTypeMask) { m_rhiUpdateMask |= static_cast<uint32_t>(resourceTypeMask); }
        void ResetResourceTypeIteration(ResourceType resourceType);

        //! After a compile: every enabled type that reached the limit is disabled,
        //! and every enabled type's count of compiles grows by one.
        void DisableCompilationForAllResourceTypes();

        //! The hash of the views last compiled for the input; an input not seen yet
        //! is entered with 0.
        HashValue64 GetViewHash(const Name& shaderInputName);
        void UpdateViewHash(const Name& shaderInputName, HashValue64 viewHash);

        //! A shader resource group holds no memory of its own.
        void ReportMemoryUsage(MemoryStatisticsBuilder& builder) const override;

    protected:
        //! The back end chooses how many further compiles a changed type is written on.
        explicit DeviceShaderResourceGroup(uint32_t resourceTypeIterationLimit);

        //! Takes the data of a compile request: its views are held, its update
        //! mask joins the group's, and the count of every type it marks restarts.
        //! With the acceleration-structure lifetime log on, every buffer slot whose
        //! view changes to or from an acceleration-structure buffer is printed.
        void SetData(const DeviceShaderResourceGroupData& data);

        void SetQueuedForCompile(bool isQueued) { m_isQueuedForCompile = isQueued; }

        //! For a group given new native descriptors: no type counts as written and no view as compiled.
        void ForgetCompilations();

        uint32_t GetResourceTypeIteration(ResourceType resourceType) const
        {
            return m_resourceTypeIteration[static_cast<uint32_t>(resourceType)];
        }

    private:
        void LogAccelerationStructureViewChanges(const DeviceShaderResourceGroupData& data) const;

        DeviceShaderResourceGroupData m_data;
        uint32_t m_bindingSlot = 0xFFFFFFFFu;
        bool m_isQueuedForCompile = false;
        uint32_t m_rhiUpdateMask = 0;
        std::array<uint32_t, ResourceTypeCount> m_resourceTypeIteration{};
        uint32_t m_resourceTypeIterationLimit;
        VQStd::unordered_map<Name, HashValue64, NameHasher> m_viewHash;
    };
} // namespace VQ::RHI
