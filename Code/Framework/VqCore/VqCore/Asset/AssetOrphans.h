#pragma once
// Data the manager's table still held, with references, when the manager was destroyed. Its handler
// went with the manager and no lookup can reach it again, so its last reference destroys it; data
// the table never held may be its holder's own object and is left to that holder.

namespace VQ::Data
{
    class AssetData;

    namespace AssetInternal
    {
        //! Called by the manager's destructor for each data of its table that is still referenced.
        void AdoptOrphan(AssetData* data);
        //! Whether the data was adopted; it is no longer, so the caller destroys it exactly once.
        bool TakeOrphan(AssetData* data);
    } // namespace AssetInternal
} // namespace VQ::Data
