#pragma once
// The reflection of NameIdReflectionMap, for the sources of the layouts that
// store one: the pair (version 2, "Name" and "Index") and the map (version
// 0, "ReflectionMap") with the event handler that sorts after an object
// stream has loaded it. The JSON loader raises no such event, so a map read
// from JSON keeps the order its pairs were stored in.

#include <Lumora/RHI.Reflect/HandleReflect.h>
#include <Lumora/RHI.Reflect/NameIdReflectionMap.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    template<class IndexType>
    class NameIdReflectionMapSerializationEvents : public VQ::Serialize::IEventHandler
    {
    public:
        void OnWriteEnd(void*) override {}
        void OnLoaded(void* classPtr) override { static_cast<NameIdReflectionMap<IndexType>*>(classPtr)->SortByNameHash(); }
    };

    template<class IndexType>
    void NameIdReflectionMap<IndexType>::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            static NameIdReflectionMapSerializationEvents<IndexType> s_events;
            serializeContext->template Class<Pair>()->Version(2)->Field("Name", &Pair::m_name)->Field("Index", &Pair::m_index);
            serializeContext->template Class<NameIdReflectionMap>()
                ->Version(0)
                ->EventHandler(&s_events)
                ->Field("ReflectionMap", &NameIdReflectionMap::m_reflectionMap);
        }
    }
} // namespace VQ::RHI
