/*
 * Provides the bus record's storage, its default id description and its teardown, and names the
 * two function types used for queueing. The destructor frees the methods, attributes and reflector
 * attached to a record. A method stored in a record must therefore not be deleted elsewhere as
 * well.
 */
#include <VqCore/RTTI/BehaviorEBus.h>

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/BehaviorContext.h>

namespace VQ
{
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<void(void*, int)>)
    {
        return Uuid::CreateString("{8C5A0E7B-3F21-4D9A-B6E4-2A7C91D05F38}");
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<void(void*, int)>) { return "QueueFunctionType"; }

    ScopedBehaviorOnDemandReflector::ScopedBehaviorOnDemandReflector(BehaviorContext& context)
        : OnDemandReflectionOwner(context)
    {
    }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<BehaviorQueuedFunction>)
    {
        static const Uuid s_id = Uuid::CreateString("{7B2E9D14-5A6C-4F83-A1D0-3E8C6B4F2A95}");
        return s_id;
    }

    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<BehaviorQueuedFunction>)
    {
        return TypeNameString("VQStd::function<void()>");
    }

    void* BehaviorEBus::operator new(std::size_t size)
    {
        return AllocatorInstance<SystemAllocator>::Get().allocate(size, 16);
    }

    // Must mirror operator new: the same allocator, the same alignment of 16, and the size the
    // block was requested with.
    void BehaviorEBus::operator delete(void* address, std::size_t size)
    {
        if (address)
        {
            AllocatorInstance<SystemAllocator>::Get().deallocate(address, size, 16);
        }
    }

    BehaviorEBus::BehaviorEBus()
    {
        // These defaults stay for a bus without an id; EBus replaces the whole parameter when
        // Bus::HasId is true.
        m_idParam.m_name = "BusIdType";
        m_idParam.m_traits = BehaviorParameter::Reference;
    }

    BehaviorEBus::~BehaviorEBus()
    {
        // The senders have no destructor, so their methods are freed by hand here. Kinds the bus
        // does not support are null, which delete ignores.
        for (auto& entry : m_events)
        {
            BehaviorEBusEventSender& sender = entry.second;
            delete sender.m_broadcast;
            delete sender.m_event;
            delete sender.m_queueBroadcast;
            delete sender.m_queueEvent;
            Internal::DeleteBehaviorAttributes(sender.m_attributes);
        }
        Internal::DeleteBehaviorAttributes(m_attributes);
        delete m_createHandler;
        delete m_destroyHandler;
        delete m_queueFunction;
        delete m_getCurrentId;
        delete m_handlerReflector;
    }
} // namespace VQ
