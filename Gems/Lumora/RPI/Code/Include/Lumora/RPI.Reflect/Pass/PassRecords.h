#pragma once
// Registers every pass description record with a reflection context (or,
// while it removes reflection, unregisters them), bases before the classes
// derived from them and the contained records before their holders: the
// references, connections and attachment descriptions, the slot, the pass
// data records, then the asset, the template and the request.

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    void ReflectPassRecords(VQ::ReflectContext* context);
} // namespace VQ::RPI
