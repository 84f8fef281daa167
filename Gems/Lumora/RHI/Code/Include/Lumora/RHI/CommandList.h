#pragma once
// The device-independent face of a back end's command list: what the core
// needs of it to check recording. A back end derives its native list from it.

namespace VQ::RHI
{
    class CommandList
    {
    public:
        virtual ~CommandList() = default;

    protected:
        CommandList() = default;
    };
} // namespace VQ::RHI
