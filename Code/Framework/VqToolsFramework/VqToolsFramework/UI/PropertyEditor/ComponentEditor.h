#pragma once
// The part of a component editor that an instance tree reports to: whether the
// component it shows differs from the objects it is compared against. The
// entity inspector's editor derives from it.

namespace VqToolsFramework
{
    class ComponentEditor
    {
    public:
        virtual ~ComponentEditor() = default;

        virtual void SetComponentOverridden(bool overridden) { m_overridden = overridden; }
        bool IsComponentOverridden() const { return m_overridden; }

    private:
        bool m_overridden = false;
    };
} // namespace VqToolsFramework
