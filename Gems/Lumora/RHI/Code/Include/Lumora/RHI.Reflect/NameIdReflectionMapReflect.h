#pragma once
// The reflection of NameIdReflectionMap, for the sources of the layouts that
// store one: the pair (version 2, "Name" and "Index") and the map (version
// 0, "ReflectionMap") with the event handler that sorts the pairs by name
// hash once a reader has filled them: at the end of the write, which the
// object stream and the JSON reader both raise, and again when the object
// stream reports the instance loaded.

#include <Lumora/RHI.Reflect/HandleReflect.h>
#include <Lumora/RHI.Reflect/NameIdReflectionMap.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    template<class IndexType>
    class NameIdReflectionMapSerializationEvents : public VQ::Serialize::IEventHandler
    {
    public:
        // Searches rely on the hash order, and hashes are those of this process's names, so the pairs are
        // sorted once they are read, by whichever reader: the JSON reader raises only the end of the write.
        void OnWriteEnd(void* classPtr) override { static_cast<NameIdReflectionMap<IndexType>*>(classPtr)->SortByNameHash(); }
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
