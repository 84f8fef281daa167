#include <Lumora/RHI/DevicePipelineLibrary.h>
#include <Lumora/RHI/Factory.h>
#include <Lumora/RHI/PipelineLibrary.h>
#include <Lumora/RHI/PipelineState.h>
#include <Lumora/RHI/RHISystemInterface.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <iterator>

namespace VQ::RHI
{
    bool PipelineState::ValidateNotInitialized() const
    {
        // With validation on or off: the device states would refuse their second compile, and the failure would
        // shut the compiled ones down and leave the state with no devices.
        if (IsInitialized())
        {
            VQ_Error("PipelineState", false, "PipelineState already initialized!");
            return false;
        }
        return true;
    }

    void PipelineState::PreInitialize(MultiDevice::DeviceMask deviceMask)
    {
        // A started state's device states are compiled and in use: new uncompiled ones must not take their place.
        if (IsInitialized())
        {
            return;
        }
        IterateDevices(deviceMask,
            [this](int deviceIndex)
            {
                if (Ptr<DevicePipelineState> state = Factory::Get().CreatePipelineState())
                {
                    m_deviceObjects[deviceIndex] = state.get();
                }
                return true;
            });
    }

    ResultCode PipelineState::Init(MultiDevice::DeviceMask deviceMask, const PipelineStateDescriptor& descriptor, PipelineLibrary* pipelineLibrary)
    {
        if (!ValidateNotInitialized())
        {
            return ResultCode::InvalidOperation;
        }
        const MultiDevice::DeviceMask effectiveMask = pipelineLibrary != nullptr ? deviceMask & pipelineLibrary->GetDeviceMask() : deviceMask;
        if (!ValidateNamesPresentDevice(effectiveMask, "PipelineState"))
        {
            return ResultCode::InvalidArgument;
        }
        const PipelineStateType typeBefore = m_type;
        // A device state of a device this start leaves out (kept from an earlier start or a failed one) would
        // still be handed out and named; the states of the devices it covers stay, as PreInitialize shares them.
        for (auto held = m_deviceObjects.begin(); held != m_deviceObjects.end();)
        {
            const bool covered = held->first >= 0 && held->first < 32 && (effectiveMask & (MultiDevice::DeviceMask(1) << held->first)) != 0;
            held = covered ? std::next(held) : m_deviceObjects.erase(held);
        }
        MultiDeviceObject::Init(effectiveMask);

        ResultCode result = ResultCode::Success;
        IterateDevices(effectiveMask,
            [&](int deviceIndex)
            {
                Device* device = RHISystemInterface::Get()->GetDevice(deviceIndex);
                auto held = m_deviceObjects.find(deviceIndex);
                if (held == m_deviceObjects.end() || !held->second)
                {
                    Ptr<DevicePipelineState> created = Factory::Get().CreatePipelineState();
                    if (!created || device == nullptr)
                    {
                        result = ResultCode::Fail;
                        return false;
                    }
                    held = m_deviceObjects.insert_or_assign(deviceIndex, created.get()).first;
                }
                if (device == nullptr)
                {
                    result = ResultCode::Fail;
                    return false;
                }
                DevicePipelineState& state = static_cast<DevicePipelineState&>(*held->second);
                DevicePipelineLibrary* library =
                    pipelineLibrary != nullptr ? pipelineLibrary->GetDevicePipelineLibrary(deviceIndex).get() : nullptr;
                switch (descriptor.GetType())
                {
                case PipelineStateType::Draw:
                    result = state.Init(*device, static_cast<const PipelineStateDescriptorForDraw&>(descriptor), library);
                    break;
                case PipelineStateType::Dispatch:
                    result = state.Init(*device, static_cast<const PipelineStateDescriptorForDispatch&>(descriptor), library);
                    break;
                case PipelineStateType::RayTracing:
                    result = state.Init(*device, static_cast<const PipelineStateDescriptorForRayTracing&>(descriptor), library);
                    break;
                default:
                    VQ_Error("PipelineState", false, "Unknown PipelineStateType!");
                    result = ResultCode::InvalidArgument;
                    break;
                }
                if (result != ResultCode::Success)
                {
                    return false;
                }
                m_type = descriptor.GetType();
                return true;
            });

        // The walk reported the empty mask; a start that compiled on no device has failed, or its cache would hand
        // the state out as compiled.
        if (effectiveMask == 0 && result == ResultCode::Success)
        {
            result = ResultCode::InvalidArgument;
        }
        if (result != ResultCode::Success)
        {
            // The device states that did initialise go back too: the objects stay (others may share them
            // since PreInitialize), and a later Init compiles them again instead of finding them initialised.
            for (auto& [deviceIndex, deviceObject] : m_deviceObjects)
            {
                if (deviceObject && deviceObject->IsInitialized())
                {
                    static_cast<DevicePipelineState&>(*deviceObject).Shutdown();
                }
            }
            m_type = typeBefore;
            MultiDeviceObject::Init(0);
        }
        if (const Name name = GetName(); !name.IsEmpty())
        {
            SetName(name);
        }
        return result;
    }

    void PipelineState::Shutdown()
    {
        m_deviceObjects.clear();
        if (IsInitialized())
        {
            MultiDeviceObject::Shutdown();
        }
    }
} // namespace VQ::RHI
