#pragma once
// The eleven buffer pools of ray tracing on one device (RayTracingBufferPoolKinds.h
// gives their order, names and heap levels). The back end answers the bind
// flags of each pool; everything else about the pools is fixed here. Init
// creates them once; the getters assert before it and answer all the same.

#include <Lumora/RHI/DeviceBufferPool.h>
#include <Lumora/RHI/DeviceObject.h>
#include <Lumora/RHI/RayTracingBufferPoolKinds.h>

namespace VQ::RHI
{
    class DeviceRayTracingBufferPools : public DeviceObject
    {
    public:
        VQ_RTTI(DeviceRayTracingBufferPools, "{B41E7C02-5A96-4F3D-8E21-C07D3F9A6B58}", DeviceObject);

        //! A new back-end object from the factory; empty, with an error, when it gives none.
        static Ptr<DeviceRayTracingBufferPools> CreateRHIRayTracingBufferPools();

        //! Creates and initialises the eleven pools on the device; a second call does nothing.
        //! A pool that fails is reported and kept.
        void Init(Ptr<Device>& device);

        const Ptr<DeviceBufferPool>& GetShaderTableBufferPool() const { return Get(RayTracingBufferPoolKind::ShaderTable); }
        const Ptr<DeviceBufferPool>& GetScratchBufferPool() const { return Get(RayTracingBufferPoolKind::Scratch); }
        const Ptr<DeviceBufferPool>& GetAabbStagingBufferPool() const { return Get(RayTracingBufferPoolKind::AabbStaging); }
        const Ptr<DeviceBufferPool>& GetBlasBufferPool() const { return Get(RayTracingBufferPoolKind::Blas); }
        const Ptr<DeviceBufferPool>& GetDstImplicitBufferPool() const { return Get(RayTracingBufferPoolKind::DstImplicit); }
        const Ptr<DeviceBufferPool>& GetDstAddressesArrayBufferPool() const { return Get(RayTracingBufferPoolKind::DstAddressesArray); }
        const Ptr<DeviceBufferPool>& GetDstSizesArrayBufferPool() const { return Get(RayTracingBufferPoolKind::DstSizesArray); }
        const Ptr<DeviceBufferPool>& GetSrcInfosArrayBufferPool() const { return Get(RayTracingBufferPoolKind::SrcInfosArray); }
        const Ptr<DeviceBufferPool>& GetSrcInfosCountBufferPool() const { return Get(RayTracingBufferPoolKind::SrcInfosCount); }
        const Ptr<DeviceBufferPool>& GetTlasInstancesBufferPool() const { return Get(RayTracingBufferPoolKind::TlasInstances); }
        const Ptr<DeviceBufferPool>& GetTlasBufferPool() const { return Get(RayTracingBufferPoolKind::Tlas); }

        //! The pool of a kind, as the getters answer it.
        const Ptr<DeviceBufferPool>& Get(RayTracingBufferPoolKind kind) const;

    protected:
        virtual BufferBindFlags GetShaderTableBufferBindFlags() const = 0;
        virtual BufferBindFlags GetScratchBufferBindFlags() const = 0;
        virtual BufferBindFlags GetAabbStagingBufferBindFlags() const = 0;
        virtual BufferBindFlags GetBlasBufferBindFlags() const = 0;
        virtual BufferBindFlags GetDstImplicitBufferBindFlags() const = 0;
        virtual BufferBindFlags GetDstAddressesArrayBufferBindFlags() const = 0;
        virtual BufferBindFlags GetDstSizesArrayBufferBindFlags() const = 0;
        virtual BufferBindFlags GetSrcInfosArrayBufferBindFlags() const = 0;
        virtual BufferBindFlags GetSrcInfosCountBufferBindFlags() const = 0;
        virtual BufferBindFlags GetTlasInstancesBufferBindFlags() const = 0;
        virtual BufferBindFlags GetTlasBufferBindFlags() const = 0;

    private:
        BufferBindFlags GetBindFlags(RayTracingBufferPoolKind kind) const;

        bool m_initialized = false;
        std::array<Ptr<DeviceBufferPool>, RayTracingBufferPoolCount> m_pools;
    };
} // namespace VQ::RHI
