#pragma once
// One fact about the machine the program runs on, by name: a description, its
// value, and whether it satisfies a rule written against it.

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqFramework
{
    class DeviceAttribute
    {
    public:
        VQ_RTTI(DeviceAttribute, "{8B7AF778-DD8A-4AFA-8416-EA2D03080F29}")

        virtual ~DeviceAttribute() = default;
        virtual VQStd::string_view GetName() const = 0;
        virtual VQStd::string_view GetDescription() const = 0;
        //! False for a rule the attribute cannot read.
        virtual bool Evaluate(VQStd::string_view rule) const = 0;
        virtual VQStd::any GetValue() const = 0;
    };
} // namespace VqFramework
