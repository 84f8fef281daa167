#pragma once
// Numbers the elements of fixed arrays while they are written. One word per
// thread: 0 no array is written, an odd value holds the one array's index
// (value >> 1), anything else points to a vector of indices, innermost last,
// so nested array writes cost an allocation only when they nest.

#include <VqCore/Serialization/SerializeInterfaces.h>

namespace VQ::Internal
{
    class VQStdArrayEvents : public Serialize::IEventHandler
    {
    public:
        void OnWriteBegin(void* classPtr) override;
        void OnWriteEnd(void* classPtr) override;

        std::size_t GetIndex() const;
        void Increment();
        void Decrement();
        bool IsEmpty() const;
    };
} // namespace VQ::Internal
