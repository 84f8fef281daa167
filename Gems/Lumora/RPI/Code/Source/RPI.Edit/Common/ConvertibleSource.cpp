#include <Lumora/RPI.Edit/Common/ConvertibleSource.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    void ConvertibleSource::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ConvertibleSource>()->Version(0);
        }
    }

    bool ConvertibleSource::Convert(VQ::Uuid&, std::shared_ptr<void>&) const
    {
        return false;
    }
} // namespace VQ::RPI
