#include <Lumora/RPI.Edit/Common/ConvertibleSource.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void ConvertibleSource::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No data and no version: a derived source stores only its own fields.
            serialize->Class<ConvertibleSource>();
        }
    }

    bool ConvertibleSource::Convert(VQ::Uuid&, std::shared_ptr<void>&) const
    {
        return false;
    }
} // namespace VQ::RPI
