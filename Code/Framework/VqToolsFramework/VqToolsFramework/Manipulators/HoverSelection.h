#pragma once
// How a vertex selection drives the manipulators that insert new vertices
// (on the edges of a polygon, or on a spline) without knowing which kind it
// holds.

#include <VqToolsFramework/Manipulators/BaseManipulator.h>

#include <VqCore/Math/Transform.h>

namespace VqToolsFramework
{
    class HoverSelection
    {
    public:
        virtual ~HoverSelection() = default;

        virtual void Register(ManipulatorManagerId managerId) = 0;
        virtual void Unregister() = 0;
        virtual void SetBoundsDirty() = 0;
        //! Brings the manipulators up to date after the edited vertices moved.
        virtual void Refresh() = 0;
        //! The new world-from-local transform of the edited entity.
        virtual void SetSpace(const VQ::Transform& worldFromLocal) = 0;
        virtual void SetNonUniformScale(const VQ::Vector3& nonUniformScale) = 0;
    };

    //! Insertion handles are shown and pickable only while Ctrl is held without Shift. Any change of the held
    //! modifiers marks the handle's bounds dirty, so that a hidden handle drops out of picking. True when it shows.
    inline bool RefreshInsertionModifiers(
        BaseManipulator& manipulator, ViewportInteraction::KeyboardModifiers& stored, ViewportInteraction::KeyboardModifiers current)
    {
        if (current != stored)
        {
            manipulator.SetBoundsDirty();
            stored = current;
        }
        constexpr VQ::u32 ShiftAndCtrl = static_cast<VQ::u32>(ViewportInteraction::KeyboardModifier::Shift) |
            static_cast<VQ::u32>(ViewportInteraction::KeyboardModifier::Ctrl);
        return (current.m_keyModifiers & ShiftAndCtrl) == static_cast<VQ::u32>(ViewportInteraction::KeyboardModifier::Ctrl);
    }
} // namespace VqToolsFramework
