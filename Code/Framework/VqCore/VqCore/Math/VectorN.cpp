#include <VqCore/Math/VectorN.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/allocator.h>

#include <VqCore/Math/Internal/MathEditAttributes.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <emmintrin.h>

namespace VQ
{
    VectorN::VectorN(u64 numElements)
        : m_numElements(numElements)
    {
        ApplyElementCount();
    }

    VectorN::VectorN(u64 numElements, float value)
        : m_numElements(numElements)
    {
        ApplyElementCount();
        if (m_values.empty())
        {
            return; // no block to fill, and a refused count is reported once
        }
        for (Vector4& block : m_values)
        {
            block = Vector4(value);
        }
        ApplyElementCount();
    }

    void VectorN::ApplyElementCount()
    {
        // count + 3 wraps for the largest counts; a count no block vector can hold gets no blocks,
        // and so never passes for a vector of that length.
        const u64 blocks = m_numElements / 4 + (m_numElements % 4 != 0 ? 1 : 0);
        std::size_t blockCount = blocks <= m_values.max_size() ? static_cast<std::size_t>(blocks) : 0;
        if (blockCount > m_values.capacity())
        {
            // The count comes from the editor or a script: growing the blocks past the memory there
            // is would end the process, so a count the memory cannot hold gets no blocks either.
            VQStd::allocator raw;
            const std::size_t byteSize = blockCount * sizeof(Vector4);
            if (void* probe = raw.allocate(byteSize, alignof(Vector4)))
            {
                raw.deallocate(static_cast<VQStd::allocator::pointer>(probe), byteSize, alignof(Vector4));
            }
            else
            {
                VQ_Error("VectorN", false, "No memory for %llu elements; the vector holds none", static_cast<unsigned long long>(m_numElements));
                blockCount = 0;
            }
        }
        m_values.resize(blockCount, Vector4::CreateZero());
        if (m_values.empty())
        {
            return;
        }
        static const Vector4 keepMasks[4] = {
            Vector4(_mm_castsi128_ps(_mm_set1_epi32(-1))),
            Vector4(_mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0))),
            Vector4(_mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0))),
            Vector4(_mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))),
        };
        Vector4& last = m_values.back();
        last = Vector4(_mm_and_ps(last.GetSimdValue(), keepMasks[m_numElements % 4].GetSimdValue()));
    }
} // namespace VQ

namespace VQ
{
    namespace
    {
        // The count and the blocks are stored apart, and a stored vector need not have the shape of its count:
        // too few blocks, too many, or spare lanes that are not zero (a NaN there reaches every product). Once
        // written, by a stream, a JSON load or a clone, the vector takes the shape of its count again.
        class VectorNEventHandler : public Serialize::IEventHandler
        {
        public:
            void OnLoaded(void* classPtr) override { static_cast<VectorN*>(classPtr)->ApplyElementCount(); }
            void OnWriteEnd(void* classPtr) override { static_cast<VectorN*>(classPtr)->ApplyElementCount(); }
            void OnCloned(void* classPtr) override { static_cast<VectorN*>(classPtr)->ApplyElementCount(); }
        };
    } // namespace

    void VectorN::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            static VectorNEventHandler s_eventHandler;
            serialize->Class<VectorN>()->Version(1)->EventHandler(&s_eventHandler)->Field("NumElements", &VectorN::m_numElements)->Field("Values", &VectorN::m_values);
            if (EditContext* edit = serialize->GetEditContext())
            {
                namespace E = Internal::MathEdit;
                edit->Class<VectorN>("N-Dimensional Vector", "")
                    ->ClassElement(E::EditorData, "")
                    ->DataElement(E::DefaultHandler, &VectorN::m_numElements, "Total Elements", "The total number of elements in the vector")
                    ->Attribute(E::ChangeNotify, &VectorN::ApplyElementCount);
            }
        }
        else if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            // Only native code computes with it; scripts merely hold and pass one along.
            namespace Attr = Script::Attributes;
            behavior->Class<VectorN>("VectorN")
                ->Attribute(Attr::Scope, Attr::ScopeFlags::Common)
                ->Attribute(Attr::Module, "math")
                ->Attribute(Attr::ExcludeFrom, Attr::ExcludeFlags::All)
                ->ConstructorWithClass<VectorN, u64>()
                ->ConstructorWithClass<VectorN, u64, float>()
                ->Attribute(Attr::Storage, Attr::StorageType::Value);
        }
    }
} // namespace VQ
