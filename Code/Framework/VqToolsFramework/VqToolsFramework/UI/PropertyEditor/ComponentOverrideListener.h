#pragma once
// What an instance tree tells the view that shows it after comparing its
// instances against their comparison objects: whether the shown component
// differs from them. The entity inspector's component editor is one such view.

namespace VqToolsFramework
{
    class ComponentOverrideListener
    {
    public:
        virtual ~ComponentOverrideListener() = default;

        virtual void SetComponentOverridden(bool overridden) = 0;
    };
} // namespace VqToolsFramework
