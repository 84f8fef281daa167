#pragma once
// Where a menu's or a bar's rebuild learns that outside code it ran destroyed
// the object (see VQ::DestroyedWhileCalling). A copy starts with no watch of
// its own: the rebuild running on the source is not the copy's.

namespace VqToolsFramework
{
    struct RebuildWatchSlot
    {
        RebuildWatchSlot() = default;
        RebuildWatchSlot(const RebuildWatchSlot&) {}
        RebuildWatchSlot& operator=(const RebuildWatchSlot&) { return *this; }
        bool* m_slot = nullptr;
    };
} // namespace VqToolsFramework
