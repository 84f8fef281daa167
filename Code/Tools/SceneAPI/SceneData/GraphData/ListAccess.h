#pragma once
// Index-checked access to the bulk lists of the graph data: a bad index is
// reported as an assertion (the format gets the index as its one %i argument)
// and answered without touching anything outside the list, so that a trace that
// lets the program go on leaves the data as it was.

#include <VqCore/Debug/Report.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

#include <cstddef>
#include <string_view>

namespace VQ::SceneData::GraphData
{
    //! The element at the index, or the fallback after the assertion.
    template<class T>
    const T& CheckedElement(const VQStd::vector<T>& list, std::size_t index, const T& fallback, const char* format)
    {
        if (index >= list.size())
        {
            VQ_Assert(false, format, static_cast<int>(index));
            return fallback;
        }
        return list[index];
    }

    //! Replaces the element at the index; a bad index is reported and the value dropped.
    template<class T>
    void CheckedAssign(VQStd::vector<T>& list, std::size_t index, const T& value)
    {
        if (index >= list.size())
        {
            VQ_Assert(false, "Index %zu is out of range for a list of %zu elements.", index, list.size());
            return;
        }
        list[index] = value;
    }

    //! Sets the count, growing the capacity to exactly the count when it must grow; new elements are the filler.
    template<class T>
    void ResizeExactly(VQStd::vector<T>& list, std::size_t count, const T& filler)
    {
        list.reserve(count);
        list.resize(count, filler);
    }

    //! The name of a text up to its terminating zero; a null text gives the empty name.
    inline VQ::Name NameFromText(const char* text)
    {
        return text ? VQ::Name(std::string_view(text)) : VQ::Name();
    }
} // namespace VQ::SceneData::GraphData
