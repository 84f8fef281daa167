#include <VqCore/Serialization/VQStdArrayEvents.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ::Internal
{
    namespace
    {
        using IndexStack = std::vector<std::size_t, VQStd::allocator_adapter<std::size_t>>;

        thread_local std::uintptr_t s_arrayIndexWord = 0;

        bool HoldsSingleIndex(std::uintptr_t word)
        {
            return (word & 1) != 0;
        }
        IndexStack* AsStack(std::uintptr_t word)
        {
            return reinterpret_cast<IndexStack*>(word);
        }
    } // namespace

    void VQStdArrayEvents::OnWriteBegin(void*)
    {
        std::uintptr_t& word = s_arrayIndexWord;
        if (word == 0)
        {
            word = 1; // one array, index 0
        }
        else if (HoldsSingleIndex(word))
        {
            auto* stack = new IndexStack{ word >> 1, 0 };
            VQ_Assert((reinterpret_cast<std::uintptr_t>(stack) & 1) == 0, "Expected memory allocation to be at least 2 byte aligned.");
            word = reinterpret_cast<std::uintptr_t>(stack);
        }
        else
        {
            AsStack(word)->push_back(0);
        }
    }

    void VQStdArrayEvents::OnWriteEnd(void*)
    {
        std::uintptr_t& word = s_arrayIndexWord;
        if (word == 0)
        {
            VQ_Warning("Serialization", false, "VQStdArrayEvents::OnWriteEnd called too often.");
        }
        else if (HoldsSingleIndex(word))
        {
            word = 0;
        }
        else
        {
            IndexStack* stack = AsStack(word);
            stack->pop_back();
            if (stack->empty())
            {
                delete stack;
                word = 0;
            }
        }
    }

    std::size_t VQStdArrayEvents::GetIndex() const
    {
        const std::uintptr_t word = s_arrayIndexWord;
        if (word == 0)
        {
            VQ_Warning("Serialization", false, "VQStdArrayEvents is not in a valid state to return an index.");
            return 0;
        }
        return HoldsSingleIndex(word) ? static_cast<std::size_t>(word >> 1) : AsStack(word)->back();
    }

    void VQStdArrayEvents::Increment()
    {
        std::uintptr_t& word = s_arrayIndexWord;
        if (word == 0)
        {
            VQ_Warning("Serialization", false, "VQStdArrayEvents is not in a valid state to increment.");
        }
        else if (HoldsSingleIndex(word))
        {
            word += 2;
        }
        else
        {
            ++AsStack(word)->back();
        }
    }

    void VQStdArrayEvents::Decrement()
    {
        std::uintptr_t& word = s_arrayIndexWord;
        if (word == 0)
        {
            VQ_Warning("Serialization", false, "VQStdArrayEvents is not in a valid state to decrement.");
        }
        else if (HoldsSingleIndex(word))
        {
            word -= 2;
        }
        else
        {
            --AsStack(word)->back();
        }
    }

    bool VQStdArrayEvents::IsEmpty() const
    {
        return s_arrayIndexWord == 0;
    }
} // namespace VQ::Internal
