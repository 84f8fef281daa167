#pragma once
// What a back end's shader compiler tells the shader builders. Only the API it
// compiles for is asked of it so far: the shader asset creator copies the
// per-API data of exactly the APIs it is given compilers for.

#include <Lumora/RHI/Factory.h>

namespace VQ::RHI
{
    class ShaderPlatformInterface
    {
    public:
        virtual ~ShaderPlatformInterface() = default;

        //! The API type of the back end, as Factory::GetType gives it.
        virtual APIType GetAPIType() const = 0;
    };
} // namespace VQ::RHI
